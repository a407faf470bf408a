/*
 * Escapes each line before storing it and echoes the stored form, so memory and stderr agree.
 */
#include "platform/base/debug_log.h"

#include <cstdio>

#include "platform/base/utf8_text.h"

namespace sky {

void DebugLog::Log(const std::string& line) {
  lines_.push_back(Utf8Text::Escaped(line));
  if (echo_) std::fprintf(stderr, "%s\n", lines_.back().c_str());
}

}  // namespace sky
