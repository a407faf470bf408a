#pragma once
#include <filesystem>
#include <string>

namespace sky {

// The build a replay was made by: `skyhop-` and 16 hex digits of a hash over the code (every
// file under src/, hashed when it was compiled) and the scenes and assets of the data folder
// the program reads at run time (DataDir). Two programs with the same id play the same run
// the same; an installation whose data was changed after the build gets an id of its own.
const std::string& BuildId();
// The same over the scenes and assets under `dataRoot`.
std::string BuildIdOver(const std::filesystem::path& dataRoot);
// The hash of the code alone (generated at build time).
const char* CodeHash();

}  // namespace sky
