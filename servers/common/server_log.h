#pragma once
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sky::ops {

// A server's log: one line per event, stamped with the time in UTC, as text
//   2026-12-25T10:00:00Z skyhop-rooms listening on 0.0.0.0:5055
// or, with --log-format json, as one JSON object per line
//   {"time":"2026-12-25T10:00:00Z","server":"skyhop-rooms","msg":"listening on 0.0.0.0:5055"}
// with any named fields beside the message. Every byte that could end a line, forge another or
// drive a terminal is escaped in both forms, whatever the caller passes. It writes to standard
// output, or to a file that Reopen() opens again (after a rotation, on SIGHUP). Safe from any
// thread.
class ServerLog {
 public:
  enum class Format { Text, Json };
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // "text" or "json"; anything else throws std::invalid_argument.
  static Format ParseFormat(const std::string& name);

  ServerLog(std::string server, Format format, std::filesystem::path file = {});
  ~ServerLog();
  ServerLog(const ServerLog&) = delete;
  ServerLog& operator=(const ServerLog&) = delete;

  void Line(const std::string& message, const Fields& fields = {});
  // Opens the file again (a no-op on standard output); throws std::runtime_error when it can't.
  void Reopen();
  void Flush();
  Format GetFormat() const { return format_; }

  // `text` with control characters, DEL, C1 controls, line and paragraph separators, direction
  // overrides and bytes that are not UTF-8 written as \xhh or \u{HHHH}; the rest as it is, so
  // a line escaped twice reads the same.
  static std::string Escape(const std::string& text);

 private:
  std::string Render(const std::string& message, const Fields& fields) const;

  std::string server_;
  Format format_;
  std::filesystem::path file_;
  std::mutex mutex_;
  std::FILE* out_ = nullptr;
};

}  // namespace sky::ops
