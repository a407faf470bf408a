/*
 * Reads UTF-8 text that may hold damaged bytes. Escaping, replacing, listing, counting and
 * decoding go through one splitter, which gives whole runs to one callback and single stray bytes
 * to another, so they agree on what a character is. Taking the first characters walks the text by
 * the same rule on its own, so that it can stop early. Returned views point into the caller's text
 * and are valid only as long as it is.
 */
#include "platform/base/utf8_text.h"

#include <utf8.h>

namespace sky {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls `valid` for each run of whole characters and `stray` for each byte between them, in
// order.
template <class Valid, class Stray>
void Split(std::string_view text, Valid valid, Stray stray) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at != end) {
    // Stops at the first byte of a bad sequence, or at `end` when the rest is valid.
    const char* bad = utf8::find_invalid(at, end);
    if (bad != at) valid(std::string_view(at, static_cast<size_t>(bad - at)));
    if (bad == end) break;
    stray(bad);
    // Steps over one byte, not the whole bad sequence: a cut sequence E2 82 gives two strays.
    at = bad + 1;
  }
}

}  // namespace

bool Utf8Text::IsValid(std::string_view text) { return utf8::is_valid(text.begin(), text.end()); }

bool Utf8Text::Unprintable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
         cp == 0x200F || cp == 0x061C || cp == 0xFEFF;
}

size_t Utf8Text::Next(std::string_view text, size_t at, char32_t& cp) {
  if (at >= text.size()) return 0;
  auto it = text.begin() + static_cast<std::ptrdiff_t>(at);
  const auto start = it;
  uint32_t code = 0;
  // Moves `it` past the character on success. On failure `cp` keeps the value the caller gave it.
  if (utf8::internal::validate_next(it, text.end(), code) != utf8::internal::UTF8_OK) return 0;
  cp = static_cast<char32_t>(code);
  return static_cast<size_t>(it - start);
}

std::string Utf8Text::Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Split(
      text, [&](std::string_view run) { out += run; },
      [&](const char* at) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(*at);
        out += "\\x";
        // High half first: byte 0xC3 gives 'C', then '3'.
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      });
  return out;
}

std::string Utf8Text::Replaced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Split(
      text, [&](std::string_view run) { out += run; },
      [&](const char*) { utf8::append(kReplacement, std::back_inserter(out)); });
  return out;
}

std::vector<std::string_view> Utf8Text::Characters(std::string_view text) {
  std::vector<std::string_view> out;
  Split(
      text,
      [&](std::string_view run) {
        for (auto it = run.begin(); it != run.end();) {
          const auto start = it;
          // Unchecked reading is enough, since Split passes only validated runs here.
          utf8::unchecked::next(it);
          out.emplace_back(&*start, static_cast<size_t>(it - start));
        }
      },
      [&](const char* at) { out.emplace_back(at, 1); });
  return out;
}

size_t Utf8Text::Count(std::string_view text) {
  size_t n = 0;
  Split(
      text, [&](std::string_view run) { n += static_cast<size_t>(utf8::unchecked::distance(run.begin(), run.end())); },
      [&](const char*) { ++n; });
  return n;
}

std::string_view Utf8Text::First(std::string_view text, size_t count) {
  // Walks no farther than the characters asked for: layout asks for short pieces of long texts.
  auto at = text.begin();
  for (size_t n = 0; n < count && at != text.end(); ++n) {
    const auto start = at;
    try {
      utf8::next(at, text.end());
    } catch (const utf8::exception&) {
      at = start + 1;  // a stray byte, as Split reads it
    }
  }
  // For "aéb" and a count of 2, `at` stands at byte 3, because é takes two bytes.
  return text.substr(0, static_cast<size_t>(at - text.begin()));
}

std::string_view Utf8Text::WithoutLast(std::string_view text) {
  const auto characters = Characters(text);
  // Empty text has no last character, and back() on an empty list is undefined.
  if (characters.empty()) return text;
  // The last view points into `text`, so the pointer difference is the length to keep: 1 byte for
  // "aé".
  return text.substr(0, static_cast<size_t>(characters.back().data() - text.data()));
}

std::vector<char32_t> Utf8Text::Decode(std::string_view text) {
  std::vector<char32_t> out;
  Split(
      text, [&](std::string_view run) { utf8::unchecked::utf8to32(run.begin(), run.end(), std::back_inserter(out)); },
      [&](const char*) { out.push_back(kReplacement); });
  return out;
}

}  // namespace sky
