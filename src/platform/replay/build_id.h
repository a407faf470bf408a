#pragma once
#include <string>

namespace sky {

// The build a replay was made by: a hash of the sources, scenes and assets that decide how a
// run plays. Two builds with the same id play the same run the same.
const std::string& BuildId();

}  // namespace sky
