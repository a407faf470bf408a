#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

// UTF-8 the one way every part of the engine reads it (on the utfcpp library): texts from files,
// scripts and players may hold bytes that are no character, and each such byte counts as one
// character of its own, so nothing is lost or read past.
class Utf8Text {
 public:
  static bool IsValid(std::string_view text);
  // Valid characters as they are; every other byte as the four characters "\xHH", so a log line
  // or a dump shows the damaged bytes and stays valid UTF-8.
  static std::string Escaped(std::string_view text);
  // Every byte that is no character becomes U+FFFD, the replacement character, for drawing.
  static std::string Replaced(std::string_view text);
  // The characters in order, each as its bytes.
  static std::vector<std::string_view> Characters(std::string_view text);
  static size_t Count(std::string_view text);
  // The first `count` characters (all of them when there are fewer).
  static std::string_view First(std::string_view text, size_t count);
  // The text without its last character.
  static std::string_view WithoutLast(std::string_view text);
  // The character that starts at byte `at`: its length in bytes and its code point in `cp`, or 0
  // when the byte there starts no character (a stray, overlong, surrogate or cut sequence).
  static size_t Next(std::string_view text, size_t at, char32_t& cp);
  // A character that moves or clears what a line shows rather than drawing: C0 and C1 controls,
  // DEL, line and paragraph separators, direction marks and overrides, the byte order mark.
  static bool Unprintable(char32_t cp);
  // Code points; a byte that is no character reads as U+FFFD.
  static std::vector<char32_t> Decode(std::string_view text);
};

}  // namespace sky
