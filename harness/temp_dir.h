#pragma once
// A fresh folder under the system temp dir, removed with everything in it when the test is done.
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace sky::test {

class TempDir {
 public:
  // `tag` only makes a leftover folder easy to trace back to its harness.
  explicit TempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("skyhop-" + tag + "-XXXXXX")).string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sky::test
