// Texts in the pixel font: mixed Japanese and ASCII lays out, every glyph exists (no boxes),
// lines wrap inside their box, and rendered lines do not pile up in memory.
#include <gtest/gtest.h>

#include "platform/base/utf8_text.h"
#include "platform/sdl/font_finder.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/software_canvas.h"
#include "platform/sdl/text_painter.h"

namespace sky {
namespace {

const std::string kMixed = "スコア 123 ABC！記録ランキング・リスにする";

class TextPainterTest : public ::testing::Test {
 protected:
  SdlLibrary library_{0};
  SoftwareCanvas canvas_{64, 64};
  TextPainter text_{canvas_.Renderer(), FontFinder::Find(std::string(SKYHOP_SOURCE_DIR) + "/assets")};
};

// The glyph's bitmap: size and coverage, to compare one rendering with another.
std::vector<uint8_t> Bitmap(SDL_Surface* s) {
  std::vector<uint8_t> bits{static_cast<uint8_t>(s->w), static_cast<uint8_t>(s->h)};
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) bits.push_back(static_cast<uint8_t>((row[x] & s->format->Amask) >> s->format->Ashift));
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return bits;
}

int Ink(const std::vector<uint8_t>& bits) {
  int n = 0;
  for (size_t i = 2; i < bits.size(); ++i) n += bits[i] > 0;
  return n;
}

TEST_F(TextPainterTest, MixedJapaneseAndAsciiHasEveryGlyphAndAWidth) {
  EXPECT_TRUE(text_.MissingGlyphs(kMixed).empty());
  const int ascii = text_.Measure("123 ABC", 32).x;
  EXPECT_GT(ascii, 0);
  EXPECT_GT(text_.Measure(kMixed, 32).x, ascii * 3);
  EXPECT_EQ(text_.Measure(kMixed, 64).x, text_.Measure(kMixed, 32).x * 2) << "the pixel font scales evenly";
}

TEST_F(TextPainterTest, NoGlyphRendersAsTheMissingGlyphBox) {
  // Private-use code points are not in the font: they render as its missing-glyph box.
  const std::string missingA = "\xEE\x80\x80", missingB = "\xEE\x80\x81";  // U+E000, U+E001
  ASSERT_EQ(text_.MissingGlyphs(missingA + missingB).size(), 2u);
  const auto tofu = Bitmap(text_.RenderLine(missingA, 32, {1, 1, 1, 1}));
  ASSERT_EQ(Bitmap(text_.RenderLine(missingB, 32, {1, 1, 1, 1})), tofu) << "the comparison must see a box";
  for (const std::string_view ch : Utf8Text::Characters(kMixed)) {
    if (ch == " ") continue;
    const auto glyph = Bitmap(text_.RenderLine(std::string(ch), 32, {1, 1, 1, 1}));
    EXPECT_GT(Ink(glyph), 0) << ch << " draws nothing";
    EXPECT_NE(glyph, tofu) << ch << " is a box";
  }
}

// The font's own capital W is four thin strokes; the full-width one is drawn in its place.
TEST_F(TextPainterTest, ACapitalWIsDrawnAsTheFullWidthW) {
  const std::string fullWidth = "\xEF\xBC\xB7";  // U+FF37
  for (int size : {20, 32}) {
    EXPECT_EQ(Bitmap(text_.RenderLine("W", size, {1, 1, 1, 1})), Bitmap(text_.RenderLine(fullWidth, size, {1, 1, 1, 1})));
    EXPECT_EQ(text_.Measure("aWb", size).x, text_.Measure("a" + fullWidth + "b", size).x);
  }
  EXPECT_NE(Bitmap(text_.RenderLine("w", 32, {1, 1, 1, 1})), Bitmap(text_.RenderLine(fullWidth, 32, {1, 1, 1, 1})));
}

// Names in scripts the pixel font lacks come from the fallback fonts (Debian's Noto), on the
// same line as the pixel font's characters.
TEST_F(TextPainterTest, CharactersThePixelFontLacksComeFromAFallbackFont) {
  if (FontFinder::Fallbacks().empty()) GTEST_SKIP() << "no fallback font here (fonts-noto-cjk)";
  const std::string hangul = "한글";
  ASSERT_EQ(text_.MissingGlyphs(hangul).size(), 2u) << "the pixel font has no Hangul";
  const auto tofu = Bitmap(text_.RenderLine("\xEE\x80\x80", 32, {1, 1, 1, 1}));
  const auto drawn = Bitmap(text_.RenderLine("한", 32, {1, 1, 1, 1}));
  EXPECT_GT(Ink(drawn), 0);
  EXPECT_NE(drawn, tofu) << "a glyph, not a box";
  EXPECT_NE(Bitmap(text_.RenderLine("한", 32, {1, 1, 1, 1})), Bitmap(text_.RenderLine("글", 32, {1, 1, 1, 1})));
  const int mixed = text_.Measure("AB" + hangul, 32).x;
  EXPECT_GT(mixed, text_.Measure("AB", 32).x + text_.Measure("한", 32).x) << "both runs are measured";
  SDL_Surface* line = text_.RenderLine("AB" + hangul, 32, {1, 1, 1, 1});
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->w, mixed);
  SDL_FreeSurface(line);
}

TEST_F(TextPainterTest, WrapsLinesToTheBoxAndKeepsEveryCharacter) {
  const std::string text = "ランキングに登録するなまえを入力してください\n2行目";
  const auto lines = text_.Layout(text, 32, 200);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "2行目");
  std::string joined;
  for (const auto& line : lines) {
    EXPECT_LE(text_.Measure(line, 32).x, 200) << line;
    joined += line;
  }
  EXPECT_EQ(joined, "ランキングに登録するなまえを入力してください2行目");
  EXPECT_EQ(text_.Layout("GAME OVER SCORE", 32, text_.Measure("GAME OVER", 32).x),
            (std::vector<std::string>{"GAME OVER", "SCORE"}))
      << "words break at spaces";
  const std::string word = "ABCDEFGHIJ";
  EXPECT_EQ(text_.Layout(word, 32, text_.Measure("ABC", 32).x),
            (std::vector<std::string>{"ABC", "DEF", "GHI", "J"}))
      << "a word longer than the box breaks between characters";
  EXPECT_EQ(text_.Layout("A", 32, 1), (std::vector<std::string>{"A"})) << "a line holds a character at least";
  // Bytes that are no character lay out as the replacement character, one each, never cut.
  const auto damaged = text_.Layout("\xE3\x83" "AB\xFF", 32, text_.Measure("AB", 32).x);
  std::string rejoined;
  for (const auto& line : damaged) {
    EXPECT_TRUE(Utf8Text::IsValid(line)) << line;
    rejoined += line;
  }
  EXPECT_EQ(rejoined, "\xEF\xBF\xBD\xEF\xBF\xBD" "AB\xEF\xBF\xBD");
}

TEST_F(TextPainterTest, LinesBeyondTheBoxAreLeftOut) {
  // A board's list longer than its panel: only the lines that fit are drawn, inside the box;
  // a single line taller than its box still shows.
  TextStyle style;
  style.color = {1, 1, 1, 1};
  const int lineHeight = text_.LineHeight(style.pixelSize);
  const int top = 20, height = lineHeight * 2 - 1;
  auto inkRows = [this](int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < canvas_.Width(); ++x) n += canvas_.PixelAt(x, y) != 0;
    return n;
  };
  text_.Draw("A\nB\nC\nD\nE", {0, static_cast<float>(top), 64, static_cast<float>(height)}, style);
  SDL_RenderPresent(canvas_.Renderer());
  EXPECT_GT(inkRows(top, top + height), 0);
  EXPECT_EQ(inkRows(0, top), 0) << "nothing above the box";
  EXPECT_EQ(inkRows(top + height, canvas_.Height()), 0) << "nothing below the box";
  SDL_SetRenderDrawColor(canvas_.Renderer(), 0, 0, 0, 255);
  SDL_RenderClear(canvas_.Renderer());
  text_.Draw("A", {0, 30, 64, 4}, style);
  SDL_RenderPresent(canvas_.Renderer());
  EXPECT_GT(inkRows(0, canvas_.Height()), 0) << "one line always shows";
}

TEST_F(TextPainterTest, ForgetsRenderedLinesThatAreNoLongerShown) {
  // A ticking timer shows a new string every frame.
  for (int frame = 0; frame < 600; ++frame) {
    text_.Draw("タイム " + std::to_string(frame), {0, 0, 64, 64}, TextStyle{});
    text_.EndFrame();
  }
  EXPECT_LE(text_.CachedTextures(), 200u);
  EXPECT_GT(text_.CachedTextures(), 0u);
}

}  // namespace
}  // namespace sky
