/*
 * Keeps logged lines in order and can echo them to stderr.
 */
#include "platform/core/debug_log.h"

#include <cstdio>

namespace sky {

void DebugLog::Log(const std::string& line) {
  lines_.push_back(line);
  if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace sky
