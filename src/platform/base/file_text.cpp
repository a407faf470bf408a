/*
 * Reads a file through POSIX calls. TryRead does the work and reports an errno value; Read wraps
 * it and turns that value into a LoadError.
 */
#include "platform/base/file_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/load_error.h"

namespace sky {

int FileText::TryRead(const std::filesystem::path& path, std::string& out) {
  out.clear();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  int error = 0;
  // Checking the open descriptor, not the path, means the type belongs to the very file being
  // read.
  if (::fstat(fd, &st) != 0) error = errno;
  else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  char buffer[16384];
  while (error == 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read leaves error at 0, so the loop tries again; another failure sets it
      // and ends the loop.
      if (errno != EINTR) error = errno;
      continue;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // Drops what was read before a failure, so a caller cannot mistake part of a file for the whole.
  if (error != 0) out.clear();
  return error;
}

std::string FileText::Read(const std::filesystem::path& path) {
  std::string text;
  const int error = TryRead(path, text);
  // EINVAL gets its own text because the system's "Invalid argument" would not tell the user what
  // is wrong.
  if (error == EINVAL) throw LoadError(path.string() + ": cannot read: not a regular file");
  if (error != 0)
    throw LoadError(path.string() + ": cannot read: " + std::generic_category().message(error));
  return text;
}

}  // namespace sky
