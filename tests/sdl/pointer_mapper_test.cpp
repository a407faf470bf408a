// Window coordinates to game pixels: the letterbox bars come off and the game's screen size
// is what a swipe is measured in, whatever the window.
#include <gtest/gtest.h>

#include "platform/sdl/pointer_mapper.h"

namespace sky {
namespace {

TEST(PointerMapper, MapsWindowPointsToGamePixelsWithTheLetterboxRemoved) {
  struct Case {
    Vector2 window, screen, point, expected;
  };
  const Case cases[] = {
      {{540, 960}, {1080, 1920}, {0, 0}, {0, 1920}},           // top left -> origin at the bottom
      {{540, 960}, {1080, 1920}, {540, 960}, {1080, 0}},
      {{540, 960}, {1080, 1920}, {135, 240}, {270, 1440}},
      {{1000, 960}, {1080, 1920}, {230, 0}, {0, 1920}},        // bars of 230 left and right
      {{1000, 960}, {1080, 1920}, {500, 480}, {540, 960}},
      {{1000, 960}, {1080, 1920}, {100, 480}, {-260, 960}},    // in a bar: off the screen
      {{540, 1200}, {1080, 1920}, {270, 120}, {540, 1920}},    // bars of 120 above and below
      {{540, 1200}, {1080, 1920}, {270, 1080}, {540, 0}},
      {{2160, 3840}, {1080, 1920}, {1080, 1920}, {540, 960}},  // a high-resolution window
      {{540, 960}, {720, 1280}, {540, 960}, {720, 0}},         // another --screen
  };
  for (const Case& c : cases) {
    const Vector2 got = PointerMapper(c.window, c.screen).ToScreen(c.point.x, c.point.y);
    EXPECT_NEAR(got.x, c.expected.x, 1e-3) << c.window.x << "x" << c.window.y << " at " << c.point.x;
    EXPECT_NEAR(got.y, c.expected.y, 1e-3) << c.window.x << "x" << c.window.y << " at " << c.point.y;
  }
}

TEST(PointerMapper, ASwipeMeasuresTheSameOnEveryWindow) {
  for (const Vector2 window : {Vector2{540, 960}, Vector2{1080, 1920}, Vector2{800, 960}, Vector2{300, 900}}) {
    const PointerMapper m(window, {1080, 1920});
    const Letterbox& b = m.Box();
    // A quarter of the view's width, dragged in the middle of the view.
    const Vector2 from = m.FromTouch((b.x + b.w * 0.25f) / window.x, 0.5f);
    const Vector2 to = m.FromTouch((b.x + b.w * 0.5f) / window.x, 0.5f);
    EXPECT_NEAR(to.x - from.x, 270.0f, 1e-2) << window.x << "x" << window.y;
  }
}

TEST(PointerMapper, AMouseNamesThePixelCentreAndRectanglesMapBack) {
  const PointerMapper m({540, 960}, {1080, 1920});
  const Vector2 first = m.FromMouse(0, 0);
  EXPECT_FLOAT_EQ(first.x, 1.0f);
  EXPECT_FLOAT_EQ(first.y, 1919.0f);
  const Letterbox r = PointerMapper({1000, 960}, {1080, 1920}).ToWindow(0, 0, 1080, 192);
  EXPECT_FLOAT_EQ(r.x, 230.0f);
  EXPECT_FLOAT_EQ(r.y, 864.0f);  // the bottom tenth of the view
  EXPECT_FLOAT_EQ(r.w, 540.0f);
  EXPECT_FLOAT_EQ(r.h, 96.0f);
}

}  // namespace
}  // namespace sky
