/*
 * Applies the naming rule by decoding UTF-8 to code points, filtering them and encoding the rest
 * again. Clean repairs what was typed, while Follows only judges, by asking whether Clean would
 * leave the name unchanged. The rule therefore lives in one place, and a change to Clean also
 * changes which existing names Follows accepts.
 */
#include "platform/base/player_name.h"

#include <optional>
#include <vector>

#include "platform/base/utf8_text.h"

namespace sky {

namespace {

// One code point from the front of `text`; none for bytes that are no UTF-8 character.
std::optional<char32_t> Next(std::string_view text, size_t& at) {
  char32_t cp = 0;
  const size_t length = Utf8Text::Next(text, at, cp);
  // `at` stays put on failure, which leaves the choice to the caller: Clean skips one byte,
  // Follows refuses the name.
  if (length == 0) return std::nullopt;
  at += length;
  return cp;
}

// Encodes one code point as UTF-8 in one to four bytes. U+00E9 takes the second branch and becomes
// C3 A9; U+20AC takes the third and becomes E2 82 AC.
void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that draw nothing and change nothing a reader sees: dropped.
bool Unprintable(char32_t c) {
  // Tabs, line breaks and U+0085 are left out here so that they reach the space handling: "a",
  // tab, "b" becomes "a b", not "ab". The 0xFFFE mask matches the last two code points of each
  // plane, such as U+FFFE and U+1FFFF.
  return (c < 0x20 && !Space(c)) || (c >= 0x7F && c < 0xA0 && c != 0x85) || c == 0xAD || c == 0x180E ||
         c == 0x200B || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c >= 0xE0000 && c <= 0xE007F);
}

// Printable but nothing of their own shows: joiners and variation selectors, which shape the
// character before them.
bool Invisible(char32_t c) {
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

}  // namespace

std::string PlayerName::Clean(std::string_view typed, size_t maxCharacters) {
  std::vector<char32_t> kept;
  bool pendingSpace = false;
  for (size_t at = 0; at < typed.size();) {
    const std::optional<char32_t> c = Next(typed, at);
    if (!c) {
      ++at;  // a byte that is no character
      continue;
    }
    if (Unprintable(*c)) continue;
    if (Space(*c)) {
      // A space is only noted here and written when a further character is kept. That drops
      // leading and trailing spaces and merges runs: "  a   b " becomes "a b".
      pendingSpace = !kept.empty();
      continue;
    }
    if (pendingSpace) kept.push_back(U' ');
    pendingSpace = false;
    kept.push_back(*c);
  }
  // The limit counts code points, not bytes. The cut can expose an inner space, which the next
  // step trims: "ab cd" cut to 3 is "ab " and ends as "ab".
  if (kept.size() > maxCharacters) kept.resize(maxCharacters);
  while (!kept.empty() && kept.back() == U' ') kept.pop_back();
  bool shows = false;
  // Joiners and variation selectors stay in the name but do not count as visible, so a name made
  // only of them comes out empty.
  for (char32_t c : kept) shows = shows || (!Invisible(c) && c != U' ');
  if (!shows) return {};
  std::string out;
  for (char32_t c : kept) Append(out, c);
  return out;
}

bool PlayerName::Follows(std::string_view name, size_t maxCharacters) {
  for (size_t at = 0; at < name.size();)
    if (!Next(name, at)) return false;
  // The empty name needs its own test because Clean returns it unchanged.
  return !name.empty() && Clean(name, maxCharacters) == name;
}

}  // namespace sky
