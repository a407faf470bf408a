#include "servers/rooms/log_field.h"

#include <cstdint>
#include <cstdio>

namespace sky {
namespace {

// The length of the UTF-8 sequence at `i` and its code point, or 0 when it is not UTF-8.
size_t DecodeUtf8(const std::string& s, size_t i, uint32_t& code) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t extra = 0;
  if (c < 0x80) {
    code = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (i + extra >= s.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    code = (code << 6) | (cc & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return extra + 1;
}

bool Unsafe(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
         code == 0xFEFF;
}

void Escape(std::string& out, uint32_t code) {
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
    uint32_t code = 0;
    const size_t length = DecodeUtf8(value, i, code);
    if (length == 0 || i + length > maxBytes) {
      if (length != 0) break;  // a character that does not fit is cut whole
      Escape(out, static_cast<unsigned char>(value[i]));
      ++i;
      continue;
    }
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (Unsafe(code)) {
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
