/*
 * Walks a value one UTF-8 character at a time, copying printable ones and writing the rest as
 * escapes, until the value or the byte limit ends. The limit counts input bytes, so the escaped
 * result can be longer.
 */
#include "servers/rooms/log_field.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/utf8_text.h"

namespace sky {
namespace {

void Escape(std::string& out, char32_t code) {
  char text[16];
  if (code <= 0xFF)
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(code));
  else
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(code));
  out += text;
}

}  // namespace

std::string LogField(const std::string& value, size_t maxBytes, bool quoted) {
  std::string out = quoted ? "\"" : "";
  size_t i = 0;
  while (i < value.size() && i < maxBytes) {
    char32_t code = 0;
    const size_t length = Utf8Text::Next(value, i, code);
    if (length == 0 || i + length > maxBytes) {
      if (length != 0) break;  // a character that does not fit is cut whole
      // A byte that starts no valid character is escaped alone and the walk resumes at the next
      // one, so a stray FF becomes \xFF.
      Escape(out, static_cast<unsigned char>(value[i]));
      ++i;
      continue;
    }
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (Utf8Text::Unprintable(code)) {
      Escape(out, code);
    } else {
      out.append(value, i, length);
    }
    i += length;
  }
  if (quoted) out += '"';
  if (i < value.size()) out += "...(cut, " + std::to_string(value.size()) + " bytes)";
  return out;
}

}  // namespace sky
