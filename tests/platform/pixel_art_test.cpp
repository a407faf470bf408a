/*
 * Tests the text sprite-sheet reader by parsing small sheets written inline, then one real file
 * from disk. Text goes through PixelArt::Parse into a PixelSheet, whose frames are checked by name
 * or by index, down to single pixels packed as 0xRRGGBBAA. A table of malformed sheets drives one
 * parameterised test that pins where each error is reported and part of its wording. The remaining
 * tests cover whole-number enlargement of an image and the error for a path that does not exist.
 * The tests share no mutable state, so they can run in any order.
 */
#include "../support/broken_text.h"
#include "../support/case_name.h"
#include "platform/gfx/pixel_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/base/load_error.h"

namespace sky {
namespace {

using test::CaseName;

// Two frames, comments, an indented frame and Windows line endings: the parts of the format
// a hand-written file exercises.
constexpr const char* kSheet =
    "# test sheet\r\n"
    "pixels-per-unit 8\r\n"
    "pivot 1.5 3\r\n"
    "colour k #102030      # outline\r\n"
    "colour s #FF000080\r\n"
    "\r\n"
    "frame idle\r\n"
    "k.s\r\n"
    ".k.   # middle\r\n"
    "sk.\r\n"
    "frame blink\r\n"
    "  kk\r\n"
    "  ..\r\n";

TEST(PixelArtTest, ParsesPaletteFramesAndPixels) {
  const PixelSheet sheet = PixelArt::Parse(kSheet, "t.pix");
  EXPECT_EQ(sheet.pixelsPerUnit, 8);
  // Has to be an ASSERT: it ends the test on a wrong count, which keeps frames[1] below within
  // bounds.
  ASSERT_EQ(sheet.frames.size(), 2u);

  const PixelSheet::Frame* idle = sheet.Find("idle");
  ASSERT_NE(idle, nullptr);
  // The middle row carries trailing spaces and a comment in the source, so a width of 3 also shows
  // that neither is counted as pixels.
  EXPECT_EQ(idle->image.width, 3);
  EXPECT_EQ(idle->image.height, 3);
  EXPECT_EQ(idle->image.At(0, 0), 0x102030FFu);  // #RRGGBB is opaque
  EXPECT_EQ(idle->image.At(1, 0), 0x00000000u);  // '.' is transparent
  EXPECT_EQ(idle->image.At(2, 0), 0xFF000080u);  // #RRGGBBAA keeps its alpha
  EXPECT_EQ(idle->image.At(1, 1), 0x102030FFu);
  EXPECT_EQ(idle->image.At(0, 2), 0xFF000080u);  // row 0 is the top: the last row is y = 2
  EXPECT_EQ(idle->image.At(2, 2), 0x00000000u);
  EXPECT_FLOAT_EQ(idle->pivotX, 1.5f);
  EXPECT_FLOAT_EQ(idle->pivotY, 3.0f);

  // Frames keep their order in the text, so index 1 is the second one. Its rows are indented by
  // two spaces, and the width of 2 shows that the indent is dropped.
  const PixelSheet::Frame& blink = sheet.frames[1];
  EXPECT_EQ(blink.name, "blink");
  EXPECT_EQ(blink.image.width, 2);
  EXPECT_EQ(blink.image.height, 2);
  // Pixels are stored row by row from the top: the two k pixels of "kk" first, then the two
  // transparent ones of "..".
  EXPECT_EQ(blink.image.rgba, (std::vector<uint32_t>{0x102030FFu, 0x102030FFu, 0u, 0u}));
  EXPECT_EQ(sheet.Find("jump"), nullptr);
}

TEST(PixelArtTest, DefaultsAndTransparentOverride) {
  // Without a pivot each frame is anchored at its own centre; '.' may be given a colour.
  const PixelSheet sheet = PixelArt::Parse(
      "colour . #FFFFFF\nframe a\n....\n....\nframe b\n..\n..\n..\n..\n..\n..\n", "t.pix");
  EXPECT_EQ(sheet.pixelsPerUnit, 16);
  // Frame a is 4 by 2, so its centre is (2, 1); frame b is 2 by 6, giving (1, 3). The differing
  // shapes show that the default is worked out per frame and not once for the sheet.
  EXPECT_FLOAT_EQ(sheet.frames[0].pivotX, 2.0f);
  EXPECT_FLOAT_EQ(sheet.frames[0].pivotY, 1.0f);
  EXPECT_FLOAT_EQ(sheet.frames[1].pivotX, 1.0f);
  EXPECT_FLOAT_EQ(sheet.frames[1].pivotY, 3.0f);
  EXPECT_EQ(sheet.frames[0].image.At(3, 1), 0xFFFFFFFFu);
}

using BrokenSheet = test::BrokenText;

class PixelArtErrors : public testing::TestWithParam<BrokenSheet> {};

// The name passed to Parse has to match the "rabbit.pix" prefix of the expected positions in the
// table below.
TEST_P(PixelArtErrors, NameFileLineAndColumn) {
  test::ExpectLoadErrorAt(GetParam(), [](const char* text) { PixelArt::Parse(text, "rabbit.pix"); });
}

// Each case gives a name, the sheet text, the expected file:line:column and a piece of the
// message. Lines and columns count from 1, and indentation counts towards the column: in
// RowTooLong the first surplus pixel of "  ..." is at column 5. A short row is reported just past
// its end, so "..." against a width of 4 gives column 4. Faults noticed only once a frame is over,
// such as too few rows or none, point back to the frame's name at column 7, not to the line where
// parsing had got to.
INSTANTIATE_TEST_SUITE_P(
    PixelArt, PixelArtErrors,
    testing::Values(
        BrokenSheet{"UnknownPaletteChar", "colour k #000000\nframe a\nkk\nkq\n",
                    "rabbit.pix:4:2:", "colour 'q' is not in the palette"},
        BrokenSheet{"NonAsciiByte", "frame a\n.\xC3\xA9\n", "rabbit.pix:2:2:", "byte 0xC3"},
        BrokenSheet{"RowTooShort", "frame a\n....\n...\n",
                    "rabbit.pix:3:4:", "row is 3 pixels wide but the frame's first row is 4"},
        BrokenSheet{"RowTooLong", "frame a\n  ..\n  ...\n", "rabbit.pix:3:5:", "3 pixels wide"},
        BrokenSheet{"RowWiderThanSize", "size 2 2\nframe a\n...\n",
                    "rabbit.pix:3:3:", "the sheet's size is 2"},
        BrokenSheet{"TooFewRowsForSize", "size 2 2\nframe a\n..\nframe b\n..\n..\n",
                    "rabbit.pix:2:7:", "frame 'a' has a height of 1 but the sheet's size says 2"},
        BrokenSheet{"TooManyRowsForSize", "size 1 1\nframe a\n.\n.\n",
                    "rabbit.pix:4:1:", "more than the sheet's 1 rows"},
        BrokenSheet{"ColourNotHex", "colour k #12G456\n",
                    "rabbit.pix:1:10:", "bad colour '#12G456'"},
        BrokenSheet{"ColourWrongLength", "colour k #12345\n", "rabbit.pix:1:10:", "bad colour"},
        BrokenSheet{"ColourWithoutHash", "colour k 123456\n", "rabbit.pix:1:10:", "bad colour"},
        BrokenSheet{"PaletteKeyTwice", "colour k #000000\ncolour k #FFFFFF\n",
                    "rabbit.pix:2:8:", "already in the palette (line 1)"},
        BrokenSheet{"PaletteKeyTooLong", "colour kk #000000\n", "rabbit.pix:1:8:", "palette key"},
        BrokenSheet{"DuplicateFrame", "frame a\n.\nframe b\n.\nframe a\n.\n",
                    "rabbit.pix:5:7:", "frame 'a' is already defined on line 1"},
        BrokenSheet{"EmptyFrameBeforeAnother", "frame a\n# nothing yet\nframe b\n.\n",
                    "rabbit.pix:1:7:", "frame 'a' has no rows"},
        BrokenSheet{"EmptyFrameAtEnd", "frame a\n.\nframe b\n\n",
                    "rabbit.pix:3:7:", "frame 'b' has no rows"},
        BrokenSheet{"UnknownDirective", "pixels-per-unit 16\npalette\n",
                    "rabbit.pix:2:1:", "unknown directive 'palette'"},
        BrokenSheet{"RowBeforeAnyFrame", "..kk\n", "rabbit.pix:1:1:", "after a 'frame NAME' line"},
        BrokenSheet{"SpaceInRow", "frame a\n.. ..\n", "rabbit.pix:2:1:", "cannot contain spaces"},
        BrokenSheet{"FrameWithoutName", "frame # idle\n", "rabbit.pix:1:1:", "needs a name"},
        BrokenSheet{"HeaderAfterFrame", "frame a\n.\ncolour k #000000\n",
                    "rabbit.pix:3:1:", "must come before the first frame"},
        BrokenSheet{"PivotTwice", "pivot 1 1\npivot 2 2\n",
                    "rabbit.pix:2:1:", "already set on line 1"},
        BrokenSheet{"PixelsPerUnitNotANumber", "pixels-per-unit many\n",
                    "rabbit.pix:1:17:", "expected a whole number"},
        BrokenSheet{"PixelsPerUnitZero", "pixels-per-unit 0\n", "rabbit.pix:1:17:", "from 1"},
        BrokenSheet{"MissingValue", "pivot 3\n", "rabbit.pix:1:1:", "'pivot' needs 2 values"},
        BrokenSheet{"ExtraValue", "size 8 8 8\n", "rabbit.pix:1:10:", "unexpected '8'"},
        BrokenSheet{"NoFrames", "pixels-per-unit 16\n", "rabbit.pix:1:1:", "no frames"}),
    CaseName());

TEST(PixelArtTest, ScaleRepeatsEachPixelAsABlock) {
  PixelImage image{2, 1, {0x11111111u, 0x22222222u}};
  const PixelImage big = PixelArt::Scale(image, 3);
  ASSERT_EQ(big.width, 6);
  ASSERT_EQ(big.height, 3);
  for (int y = 0; y < 3; ++y) {
    // With a factor of 3, columns 0 to 2 come from the left source pixel and columns 3 to 5 from
    // the right one, the same in all three rows.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.At(x, y), x < 3 ? 0x11111111u : 0x22222222u);
  }
  // A zero factor is a caller's mistake, reported as std::invalid_argument and not as a LoadError.
  EXPECT_THROW(PixelArt::Scale(image, 0), std::invalid_argument);
}

TEST(PixelArtTest, LoadsTheSampleSheetAndReportsMissingFiles) {
  const std::filesystem::path assets = std::filesystem::path(SKYHOP_SOURCE_DIR) / "assets";
  const PixelSheet sheet = PixelArt::LoadFile((assets / "sprites" / "_sample.pix").string());
  // These checks tie the test to the sample asset: changing its frame count, these names or the 8
  // by 8 size means updating them too.
  ASSERT_EQ(sheet.frames.size(), 3u);
  for (const char* name : {"idle", "jump", "hurt"}) {
    const PixelSheet::Frame* frame = sheet.Find(name);
    ASSERT_NE(frame, nullptr) << name;
    EXPECT_EQ(frame->image.width, 8);
    EXPECT_EQ(frame->image.height, 8);
  }
  const std::string missing = (assets / "sprites" / "no_such.pix").string();
  // EXPECT_THROW would check only the type; catching the error by hand lets the test also require
  // the missing path in its message.
  try {
    PixelArt::LoadFile(missing);
    FAIL() << "no error for a missing file";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace sky
