/*
 * Locates the data folder and works out its layout. Locate tries the candidates in order and
 * accepts only one that holds scenes/. The constructor then probes for the checkout's
 * classes.json, and that single flag steers both Classes and Ads.
 */
#include "platform/base/data_dir.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/base/program_dir.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

bool HasScenes(const fs::path& dir) {
  // The error_code overload makes a missing or unreadable folder count as false instead of
  // throwing.
  std::error_code ec;
  return fs::is_directory(dir / "scenes", ec);
}

// A program that lies under the build tree runs from the checkout it was built from.
bool InBuildTree(const fs::path& exe) {
  const fs::path build = fs::path(SKYHOP_BINARY_DIR).lexically_normal();
  // This compares path text only, without touching the disk. With a build folder /w/build,
  // /w/build/bin/game gives bin/game, while /usr/bin/game gives a path starting with "..".
  const fs::path rel = exe.lexically_normal().lexically_relative(build);
  return !exe.empty() && !rel.empty() && *rel.begin() != "..";
}

DataDir Locate() {
  if (const char* dir = std::getenv("SKYHOP_DIR")) {
    // A wrong override stops the search, so a mistyped folder is not silently replaced by another
    // one.
    if (!HasScenes(dir)) throw std::runtime_error(std::string("SKYHOP_DIR=") + dir + " has no scenes/ folder");
    return DataDir(dir);
  }
  const fs::path exe = ProgramDir::Executable();
  const fs::path installed = (exe.parent_path() / SKYHOP_DATA_FROM_BIN).lexically_normal();
  if (!exe.empty() && HasScenes(installed)) return DataDir(installed);
  if (InBuildTree(exe) && HasScenes(SKYHOP_SOURCE_DIR)) return DataDir(SKYHOP_SOURCE_DIR);
  throw std::runtime_error("cannot find the game's data: no scenes/ in " + installed.string() +
                           "; set SKYHOP_DIR to the folder that holds scenes/ and assets/");
}

}  // namespace

const DataDir& DataDir::Find() {
  // If Locate throws, the static stays uninitialised and the next call searches again.
  static const DataDir found = Locate();
  return found;
}

DataDir::DataDir(fs::path root) : root_(std::move(root)) {
  std::error_code ec;
  checkout_ = fs::is_regular_file(root_ / "servers" / "cloud" / "classes.json", ec);
}

fs::path DataDir::Classes() const {
  return checkout_ ? root_ / "servers" / "cloud" / "classes.json" : root_ / "classes.json";
}

fs::path DataDir::Ads() const { return checkout_ ? root_ / "servers" / "cloud" / "ads.json" : root_ / "ads.json"; }

}  // namespace sky
