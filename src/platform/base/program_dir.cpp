/*
 * Asks Linux's /proc for the executable; a failure becomes an empty path, which callers must check
 * for.
 */
#include "platform/base/program_dir.h"

namespace sky {

std::filesystem::path ProgramDir::Executable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

}  // namespace sky
