/*
 * Reads and writes small files with plain POSIX calls. To replace a file, a caller writes the
 * TmpPath name with WriteNew, renames or links it into place, and then calls SyncDir so that the
 * new name lasts as well as the bytes. Failures come back as values, and WriteNew removes a file
 * it could not finish.
 */
#include "platform/prefs/durable_file.h"

#include "platform/base/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sky {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTmpSuffix = ".tmp";
// A path that someone keeps putting back between our unlink and our create is not worth a fight.
constexpr int kCreateAttempts = 8;

}  // namespace

std::string DurableFile::ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

fs::path DurableFile::TmpPath(const fs::path& file) {
  fs::path tmp = file;
  // The suffix follows the whole name, so prefs.json gives prefs.json.tmp in the same folder,
  // where a rename stays within one directory.
  tmp += kTmpSuffix;
  return tmp;
}

int DurableFile::Read(const fs::path& path, std::string& out) { return FileText::TryRead(path, out); }

std::string DurableFile::WriteNew(const fs::path& path, const std::string& bytes) {
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kCreateAttempts; ++attempt) {
    // unlink removes a symbolic link itself, and O_EXCL | O_NOFOLLOW refuses any path that is
    // there again by the time we create it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) break;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  // errno still belongs to the unlink or open that ended the loop; after the last attempt it is
  // EEXIST.
  if (fd < 0) return "cannot create " + path.string() + ": " + ErrorText(errno);
  std::string error;
  // write may take only part of the bytes, so done marks where the next call goes on. Empty input
  // skips the loop and leaves an empty file.
  for (size_t done = 0; error.empty() && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = "cannot write " + path.string() + ": " + ErrorText(errno);
    else done += static_cast<size_t>(n);
  }
  if (error.empty() && ::fsync(fd) != 0) error = "cannot flush " + path.string() + ": " + ErrorText(errno);
  // The descriptor is closed even after a failure, but the first error is the one reported.
  if (::close(fd) != 0 && error.empty()) error = "cannot close " + path.string() + ": " + ErrorText(errno);
  if (!error.empty()) ::unlink(path.c_str());
  return error;
}

// Filesystems that can't sync a folder say EINVAL.
std::string DurableFile::SyncDir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "cannot open folder " + dir.string() + ": " + ErrorText(errno);
  std::string error;
  if (::fsync(fd) != 0 && errno != EINVAL) {
    error = "cannot flush folder " + dir.string() + ": " + ErrorText(errno);
  }
  ::close(fd);
  return error;
}

bool DurableFile::MakeDirs(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    // stat succeeded here, so errno has to be set by hand for the caller.
    errno = ENOTDIR;
    return false;
  }
  const fs::path parent = dir.parent_path();
  // Parents come first. The recursion ends at an existing folder, at the root (its own parent) or
  // at a bare relative name, whose parent is empty.
  if (!parent.empty() && parent != dir && !MakeDirs(parent)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  // Another process may have made the folder since the stat above; that counts as success only if
  // it really is a folder.
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace sky
