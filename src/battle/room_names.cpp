#include "battle/room_names.h"

#include "platform/base/utf8_text.h"

namespace sky {
namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\n' || c == U'\r'; }

// The font draws Japanese and Latin text; these blocks (emoji, pictographs, dingbats, and the
// joiners and selectors that build emoji) it has no picture for, and would draw as boxes.
bool CannotBeDrawn(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0x200D || c == 0x20E3 || (c >= 0xE0000 && c <= 0xE007F) || c == 0xFFFD;
}

}  // namespace

RoomNames::KeywordProblem RoomNames::Check(const std::string& keyword) {
  bool blank = true;
  for (char32_t c : Utf8Text::Decode(keyword)) {
    if (CannotBeDrawn(c)) return KeywordProblem::CannotBeDrawn;
    blank = blank && IsSpace(c);
  }
  return blank ? KeywordProblem::Empty : KeywordProblem::None;
}

}  // namespace sky
