#pragma once
#include <string>
#include <vector>

namespace sky {

// The debug log: every line is kept in memory (the simulator dumps it) and printed to stderr
// unless printing is turned off. Lines may come from damaged files: bytes that are no UTF-8
// character are kept as "\xHH".
class DebugLog {
 public:
  void Log(const std::string& line);
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = true;
};

}  // namespace sky
