#pragma once
#include <filesystem>
#include <string>

namespace sky {

// Reads whole files, the one way every loader does it: only a regular file is read (a folder,
// a FIFO or a device is refused at once rather than read as empty or waited on), and the file
// is never opened for writing.
class FileText {
 public:
  // The file's bytes; throws LoadError "PATH: cannot read: REASON".
  static std::string Read(const std::filesystem::path& path);
  // The same without throwing: 0, or the errno of the failure (EISDIR for a folder, EINVAL for
  // anything else that is not a regular file). `out` is empty unless it returns 0.
  static int TryRead(const std::filesystem::path& path, std::string& out);
};

}  // namespace sky
