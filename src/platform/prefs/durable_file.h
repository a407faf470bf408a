#pragma once
#include <filesystem>
#include <string>

namespace sky {

// Reading and crash-safe writing of the small files in the data folder. Errors come back as
// errno values or as a line ready for the log; nothing here throws.
class DurableFile {
 public:
  // Reads a whole regular file; returns 0 or the errno of the failure (FileText::TryRead).
  static int Read(const std::filesystem::path& path, std::string& out);

  // Writes bytes into a file of its own at path (mode 0600) and flushes them to the disk; ""
  // on success. Whatever stood at path before (a leftover, a symbolic link) is removed, never
  // followed or written through.
  static std::string WriteNew(const std::filesystem::path& path, const std::string& bytes);

  // Makes a rename or link inside dir durable.
  static std::string SyncDir(const std::filesystem::path& dir);

  // Creates dir and its missing parents with mode 0700; false with errno set on failure.
  static bool MakeDirs(const std::filesystem::path& dir);

  // Where a write of file is prepared before it takes file's place.
  static std::filesystem::path TmpPath(const std::filesystem::path& file);

  static std::string ErrorText(int error);
};

}  // namespace sky
