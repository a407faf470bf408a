// What the drawer puts where: world sprites through the main camera, the canvas anchored on
// several screen sizes, the letterbox, and the pressed and focused looks of controls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "drawer_harness.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"
#include "platform/ui/input_field.h"

namespace sky {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                   kYellow = 0xFFFF00, kBlack = 0x000000;

struct Probe {
  int x, y;
  uint32_t rgb;
};

// Blending may round either way: each channel within 2 of the expected value.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

void ExpectPixels(const SoftwareCanvas& c, const std::vector<Probe>& probes, const std::string& what) {
  for (const Probe& p : probes) {
    const uint32_t got = c.PixelAt(p.x, p.y);
    EXPECT_TRUE(Near(got, p.rgb)) << what << " at (" << p.x << ", " << p.y << "): got " << std::hex
                                  << got << ", expected " << p.rgb;
  }
}

// 540x960 with a 10-unit view: 96 pixels a unit, camera (0, 3) at the centre (270, 480).
// Blocks are one unit with the pivot at their bottom-left corner.
TEST(SceneDrawer, PlacesSpritesThroughTheMainCamera) {
  struct Case {
    std::string name;
    std::function<void(DrawerHarness&)> setup;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"higher order in front of a later object, pivot at the corner", [](DrawerHarness&) {},
       {{318, 432, kRed}, {268, 432, kBlue}, {318, 382, kBlue}, {100, 720, kRed}, {150, 720, kGreen}}},
      {"equal orders keep scene order", [](DrawerHarness& h) { h.Object("Front").GetPart<Sprite>()->SetOrder(0); },
       {{318, 432, kGreen}}},
      {"flipX mirrors the art about its pivot",
       [](DrawerHarness& h) { h.Object("Halves").GetPart<Sprite>()->SetFlipX(true); },
       {{60, 720, kRed}, {10, 720, kGreen}, {100, 720, kBlue}}},
      {"flipX and a negative scale cancel out",
       [](DrawerHarness& h) {
         h.Object("Halves").GetPart<Sprite>()->SetFlipX(true);
         h.Object("Halves").SetLocalScale({-1, 1});
       },
       {{100, 720, kRed}, {150, 720, kGreen}}},
      {"negative scale mirrors about the pivot",
       [](DrawerHarness& h) { h.Object("Halves").SetLocalScale({-1, 1}); },
       {{60, 720, kRed}, {10, 720, kGreen}, {100, 720, kBlue}}},
      {"scale grows from the pivot", [](DrawerHarness& h) { h.Object("Halves").SetLocalScale({2, 2}); },
       {{100, 600, kRed}, {250, 600, kGreen}, {100, 570, kBlue}}},
      {"colour and opacity tint", [](DrawerHarness& h) { h.Object("Halves").GetPart<Sprite>()->SetColor({1, 1, 1, 0.5f}); },
       {{100, 720, 0x800080}}},
      {"the camera's position moves the view",
       [](DrawerHarness& h) { h.Object("Main Camera").SetPosition({1, 3}); },
       {{318 - 96, 432, kRed}}},
      {"inactive objects are not drawn", [](DrawerHarness& h) { h.Object("Front").SetActive(false); },
       {{318, 432, kGreen}}},
  };
  for (const Case& c : cases) {
    DrawerHarness h("World", {540, 960});
    c.setup(h);
    ExpectPixels(h.Draw(540, 960), c.probes, c.name);
  }
}

TEST(SceneDrawer, LetterboxesTheGameScreenIntoAnyOutput) {
  DrawerHarness h("World", {1080, 1920});
  SoftwareCanvas& wide = h.Draw(1000, 960);  // the 9:16 view is 540x960 at x = 230
  ExpectPixels(wide, {{100, 480, kBlack}, {900, 480, kBlack}, {235, 10, kBlue}, {230 + 318, 432, kRed}},
               "wide output");
  SoftwareCanvas& tall = h.Draw(540, 1200);  // the view is 540x960 at y = 120
  ExpectPixels(tall, {{270, 60, kBlack}, {270, 1150, kBlack}, {318, 120 + 432, kRed}}, "tall output");
}

// 1280x960 is wider than 9:16: its stage is the 540 pixels from x = 370, the camera's centre is
// at (640, 480), 96 pixels a unit. A block one unit left of the stage's edge is seen only when it
// is scenery that repeats sideways, and then across the whole screen.
// Beside the stage the scenery is shaded a little: (8, 10, 30) at 56/255 over it.
uint32_t Beside(uint32_t rgb) {
  uint32_t out = 0;
  const int shade[3] = {30, 10, 8};  // blue, green, red
  for (int c = 0; c < 3; ++c) {
    const double v = ((rgb >> (8 * c)) & 0xFF) * (1 - 56.0 / 255) + shade[c] * 56.0 / 255;
    out |= static_cast<uint32_t>(std::lround(v)) << (8 * c);
  }
  return out;
}

TEST(SceneDrawer, ShowsOnlySceneryBesideTheStage) {
  DrawerHarness h("World", {1280, 960});
  h.Object("Front").SetPosition({-4, 3});
  ExpectPixels(h.Draw(1280, 960), {{300, 432, Beside(kBlue)}, {700, 432, kGreen}}, "a figure beside the stage");
  h.Object("Front").GetPart<Sprite>()->SetRepeatX(true);
  ExpectPixels(h.Draw(1280, 960),
               {{300, 432, Beside(kRed)}, {1, 432, Beside(kRed)}, {1278, 432, Beside(kRed)}, {500, 432, kRed},
                {300, 300, Beside(kBlue)}},
               "scenery beside the stage");
}

std::vector<uint8_t> PixelsOf(const SoftwareCanvas& c) {
  const SDL_Surface* s = c.Surface();
  const auto* bytes = static_cast<const uint8_t*>(s->pixels);
  return {bytes, bytes + static_cast<size_t>(s->pitch) * s->h};
}

// The drawer leaves out sprites that cannot show and draws the same picture as when it draws
// them all. "Front" (order 1, in front of "Back" and "Halves") lies over "Back" at (0, 3); moved
// to cover the view,
// at (-7, -3) and scale 12 it spans x -7..5 and y -3..9, each art pixel 3 units, the holed
// frame's hole at x -1..2, y 3..6, in front of "Back" at (0, 3) and the blue background.
TEST(SceneDrawer, LeavesOutOnlyWhatCannotShow) {
  struct Case {
    std::string name;
    Vector2 screen;
    std::function<void(DrawerHarness&)> setup;
    int drawn;  // sprites drawn of the three
    std::vector<Probe> probes;
  };
  auto cover = [](DrawerHarness& h, const std::string& image, float scale = 12) {
    h.Object("Front").SetPosition({-7, -3});
    h.Object("Front").SetLocalScale({scale, scale});
    h.Object("Front").GetPart<Sprite>()->SetImage(image);
  };
  const std::vector<Case> cases = {
      {"an opaque sprite over the whole view hides all under it", {540, 960},
       [&](DrawerHarness& h) { cover(h, "block:red"); }, 1, {{318, 432, kRed}, {100, 720, kRed}}},
      {"a frame with a transparent pixel hides nothing", {540, 960},
       [&](DrawerHarness& h) { cover(h, "block:holed"); }, 3,
       {{318, 432, kGreen}, {200, 300, kBlue}, {100, 720, kRed}}},
      {"a see-through colour hides nothing", {540, 960},
       [&](DrawerHarness& h) {
         cover(h, "block:red");
         h.Object("Front").GetPart<Sprite>()->SetColor({1, 1, 1, 0.99f});
       },
       3, {}},
      {"a sprite hides only what lies wholly under it", {540, 960},
       [&](DrawerHarness& h) { cover(h, "block:red", 5); }, 3, {}},
      {"a sprite hides one of its size under it", {540, 960}, [](DrawerHarness&) {}, 2,
       {{318, 432, kRed}, {100, 720, kRed}}},
      {"a sprite with no opacity is not drawn", {540, 960},
       [](DrawerHarness& h) { h.Object("Front").GetPart<Sprite>()->SetColor({1, 1, 1, 0}); }, 2, {{318, 432, kGreen}}},
      {"beside a wide screen's stage, repeated scenery under a figure still shows", {1280, 960},
       [&](DrawerHarness& h) {
         cover(h, "block:red");
         h.Object("Halves").GetPart<Sprite>()->SetRepeatX(true);
       },
       2, {{640, 432, kRed}, {10, 720, Beside(kRed)}, {56, 720, Beside(kGreen)}}},
  };
  for (const Case& c : cases) {
    DrawerHarness h("World", c.screen);
    c.setup(h);
    const int w = static_cast<int>(c.screen.x), ht = static_cast<int>(c.screen.y);
    SoftwareCanvas& lean = h.Draw(w, ht);
    EXPECT_EQ(h.Drawer().SpritesDrawn(), c.drawn) << c.name;
    ExpectPixels(lean, c.probes, c.name);
    const std::vector<uint8_t> leanPixels = PixelsOf(lean);
    h.SetDrawEverything(true);
    SoftwareCanvas& whole = h.Draw(w, ht);
    EXPECT_EQ(h.Drawer().SpritesDrawn(), 3) << c.name;
    EXPECT_TRUE(leanPixels == PixelsOf(whole)) << c.name << ": the picture differs from the one drawn whole";
  }
}

// A drawer kept from frame to frame draws what a new one draws, whatever changed in between: a
// sprite's picture, a sprite leaving the view and coming back, scenery that starts to repeat
// (with its "_side" frame) and then changes to a picture without one.
TEST(SceneDrawer, DrawsFrameAfterFrameWhatANewDrawerDraws) {
  DrawerHarness h("World", {1280, 960});
  const std::vector<std::pair<std::string, std::function<void(SceneObject&, SceneObject&)>>> frames = {
      {"as loaded", [](SceneObject&, SceneObject&) {}},
      {"a new picture", [](SceneObject& front, SceneObject&) { front.GetPart<Sprite>()->SetImage("block:holed"); }},
      {"out of the view", [](SceneObject& front, SceneObject&) { front.SetPosition({0, 30}); }},
      {"a new picture out of the view",
       [](SceneObject& front, SceneObject&) { front.GetPart<Sprite>()->SetImage("block:green"); }},
      {"back in the view", [](SceneObject& front, SceneObject&) { front.SetPosition({1, 2}); }},
      {"scenery with a side frame", [](SceneObject&, SceneObject& back) {
         back.GetPart<Sprite>()->SetRepeatX(true);
         back.SetPosition({-1, 4});  // x 544..640, y 288..384 in the picture
       }},
      {"scenery whose picture has no side frame",
       [](SceneObject&, SceneObject& back) { back.GetPart<Sprite>()->SetImage("block:red"); }},
      {"and its side frame again",
       [](SceneObject&, SceneObject& back) { back.GetPart<Sprite>()->SetImage("block:green"); }},
      {"hidden, changed and shown", [&h](SceneObject& front, SceneObject&) {
         front.SetActive(false);
         h.DrawKept(1280, 960);
         front.GetPart<Sprite>()->SetImage("block:red");
         front.SetActive(true);
       }},
  };
  SceneObject& front = h.Object("Front");
  SceneObject& back = h.Object("Back");
  for (const auto& [what, change] : frames) {
    change(front, back);
    const std::vector<uint8_t> kept = PixelsOf(h.DrawKept(1280, 960));
    EXPECT_TRUE(kept == PixelsOf(h.Draw(1280, 960))) << what;
  }
  // The side frame shows: the copy left of the placed one is red at the top, green below.
  ExpectPixels(h.DrawKept(1280, 960), {{460, 300, kRed}, {460, 370, kGreen}, {600, 300, kGreen}},
               "side frame");
}

// A screen wider than 9:16 lays the canvas out on its centred 9:16 stage and shows none of it
// beside the stage.
TEST(SceneDrawer, AnchorsTheCanvasOnEveryScreenSize) {
  for (const Vector2 screen : {Vector2{1080, 1920}, Vector2{540, 960}, Vector2{720, 1280},
                               Vector2{1080, 2340}, Vector2{1440, 1920}}) {
    DrawerHarness h("Canvas", screen);
    const int w = static_cast<int>(screen.x), ht = static_cast<int>(screen.y);
    SoftwareCanvas& c = h.Draw(w, ht);
    const float s = std::min(screen.x / 1080.0f, screen.y / 1920.0f);
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    const float stageW = std::min(screen.x, screen.y * 1080.0f / 1920.0f);
    const float left = (screen.x - stageW) / 2, right = left + stageW;
    const float cx = screen.x / 2, cy = screen.y / 2;
    const std::string what = "screen " + std::to_string(w) + "x" + std::to_string(ht);
    ExpectPixels(c,
                 {{px(right - 100 * s), px(50 * s), kGreen},          // top right
                  {px(right) - 1, 0, kGreen},
                  {px(right - 100 * s), px(100 * s + 4), kBlue},
                  {px(left + 100 * s), px(screen.y - 50 * s), kRed},  // bottom left
                  {px(left), ht - 1, kRed},
                  {px(cx), px(cy), kWhite},                           // centre
                  {px(cx + 140 * s), px(cy + 140 * s), kYellow},      // child at the parent's corner
                  {px(cx + 170 * s), px(cy + 170 * s), kYellow},
                  {px(cx + 190 * s), px(cy + 190 * s), kBlue}},
                 what);
    if (left >= 1) {
      EXPECT_FALSE(Near(c.PixelAt(0, ht - 1), kRed)) << what << ": the canvas beside the stage";
      EXPECT_FALSE(Near(c.PixelAt(w - 1, 0), kGreen)) << what << ": the canvas beside the stage";
    }
  }
}

TEST(SceneDrawer, ShowsAPressedButtonAndAFocusedFieldsCaret) {
  DrawerHarness h("Canvas", {540, 960});
  Engine& engine = h.GetEngine();
  ExpectPixels(h.Draw(540, 960), {{270, 230, kWhite}}, "released");
  engine.GetInput().Press({270, 730});
  engine.Frame(0.0f);
  ExpectPixels(h.Draw(540, 960), {{270, 230, 0xC6C6C6}}, "pressed buttons darken");
  engine.GetInput().Release({270, 730});
  engine.Frame(0.0f);
  ExpectPixels(h.Draw(540, 960), {{270, 230, kWhite}}, "released again");

  // The field spans 300x60 around (270, 730); count ink in it.
  auto ink = [&] {
    SoftwareCanvas& c = h.Draw(540, 960);
    int dark = 0;
    for (int y = 700; y < 760; ++y)
      for (int x = 120; x < 420; ++x) dark += (c.PixelAt(x, y) & 0xFF) < 128;
    return dark;
  };
  EXPECT_EQ(ink(), 0);
  engine.Focus(&h.Object("Field"));  // at time 0 the caret blinks on
  const int caret = ink();
  EXPECT_GT(caret, 0);
  h.Object("Field").GetPart<InputField>()->Type("ABC");
  EXPECT_GT(ink(), caret + 50) << "typed text shows";
}

TEST(SceneDrawer, ShowsTheNoticeOverTheGameUntilItExpires) {
  DrawerHarness h("Canvas", {540, 960});
  double now = 0.0;
  ScreenNotice notice([&now] { return now; });
  notice.Show("クリップボードにコピーしました");
  // The band is centred 360 reference pixels above the bottom: y = 780 at this size.
  auto band = [&](SoftwareCanvas& c) {
    int dark = 0, light = 0;
    for (int x = 60; x < 480; ++x) {
      for (int y = 765; y < 805; ++y) {  // below the field at 700..760
        const uint32_t p = c.PixelAt(x, y);
        dark += Near(p, 0x11113E);  // 85 % of (20, 20, 28) over the blue sky
        light += (p >> 16) > 200 && ((p >> 8) & 0xFF) > 200;
      }
    }
    return std::pair{dark, light};
  };
  const auto [dark, light] = band(h.Draw(540, 960, &notice));
  EXPECT_GT(dark, 10000) << "a dark band";
  EXPECT_GT(light, 300) << "white lettering on it";
  now = ScreenNotice::kShowSeconds + 0.01;
  const auto [darkLater, lightLater] = band(h.Draw(540, 960, &notice));
  EXPECT_EQ(darkLater, 0);
  EXPECT_EQ(lightLater, 0);
}

}  // namespace
}  // namespace sky
