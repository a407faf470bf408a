#pragma once
#include <filesystem>

namespace sky::cloud {

// A consistent copy of a SQLite store that a server may be writing at that moment, made with
// SQLite's online backup: the copy holds every transaction committed before it finished, and
// none half. The copy is written beside `to` and renamed over it once whole and synced, so an
// interrupted backup never leaves a broken file under the name asked for. Throws
// std::runtime_error with SQLite's reason.
void BackUpSqlite(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sky::cloud
