// The drawer leaves out sprites that cannot show (no opacity, or wholly under an opaque sprite
// that fills the view): the game's own screens must look exactly as they do drawn whole.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/gfx/sprite.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/sdl/scene_drawer.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/software_canvas.h"

namespace sky {
namespace {

struct Drawn {
  std::vector<uint8_t> pixels;
  int sprites = 0;
};

Drawn DrawOnce(Engine& engine, bool everything) {
  const Vector2 screen = engine.Config().screen;
  const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
  SoftwareCanvas canvas(w, h);
  SceneDrawer drawer(canvas.Renderer(), engine.Config().assetsDir, [](const std::string&) {});
  drawer.SetDrawEverything(everything);
  drawer.Draw(engine, w, h);
  SDL_RenderFlush(canvas.Renderer());
  const SDL_Surface* s = canvas.Surface();
  const auto* bytes = static_cast<const uint8_t*>(s->pixels);
  return {std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(s->pitch) * s->h), drawer.SpritesDrawn()};
}

// Draws the engine's frame with and without the leaving out; they must match to the byte.
// Returns how many sprites the leaving out spared.
int ExpectSamePicture(Engine& engine, const std::string& what) {
  const Drawn lean = DrawOnce(engine, false);
  const Drawn whole = DrawOnce(engine, true);
  EXPECT_EQ(lean.pixels.size(), whole.pixels.size()) << what;
  EXPECT_TRUE(lean.pixels == whole.pixels) << what << ": the picture changed";
  EXPECT_LE(lean.sprites, whole.sprites) << what;
  return whole.sprites - lean.sprites;
}

std::unique_ptr<Simulator> StartRun(const std::string& scene, Vector2 screen) {
  SimOptions o;
  o.scene = scene;
  o.dt = 0.02;
  o.screen = screen;
  o.keepReplays = false;
  auto sim = std::make_unique<Simulator>(o, SimProgramParts());
  sim->Begin();
  return sim;
}

void SetAlpha(Engine& engine, const std::string& name, float alpha) {
  SceneObject* o = engine.Find(name);
  ASSERT_NE(o, nullptr) << name;
  Color c = o->GetPart<Sprite>()->GetColor();
  c.a = alpha;
  o->GetPart<Sprite>()->SetColor(c);
}

TEST(FrameCulling, TheGamesScreensLookTheSameDrawnWhole) {
  SdlLibrary library(0);
  for (const Vector2 screen : {Vector2{1080, 1920}, Vector2{1920, 1080}}) {
    const std::string shape = std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    auto menu = StartRun("Menu", screen);
    menu->RunUntil(4);
    // By day the two night skies are clear and the day sky hides the background.
    EXPECT_GE(ExpectSamePicture(menu->GetEngine(), "the menu by day on " + shape), 2);
    menu->RunUntil(134);
    // By night the dark night sky is opaque and hides the skies under it.
    EXPECT_GE(ExpectSamePicture(menu->GetEngine(), "the menu at night on " + shape), 2);

    auto climb = StartRun("EndLess", screen);
    climb->RunUntil(3);
    ExpectSamePicture(climb->GetEngine(), "a climb by day on " + shape);
    // Half way into the dark night: the night sky hides the day's, the dark one is see-through.
    SetAlpha(climb->GetEngine(), "Main Camera/Night Sky", 1.0f);
    SetAlpha(climb->GetEngine(), "Main Camera/Dark Night Sky", 0.5f);
    EXPECT_GE(ExpectSamePicture(climb->GetEngine(), "a climb at night on " + shape), 1);
  }
}

}  // namespace
}  // namespace sky
