#pragma once
#include <filesystem>

namespace sky {

// Where the running program is, for finding what was installed beside it.
class ProgramDir {
 public:
  // The running executable's path (empty when the system does not tell).
  static std::filesystem::path Executable();
};

}  // namespace sky
