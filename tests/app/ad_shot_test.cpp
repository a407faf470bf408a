// The shown ad in a headless picture: the overlay is drawn above the scene and its canvas,
// dimming everything around its card.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <SDL_image.h>

#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"

namespace sky {
namespace {

SDL_Color Pixel(const std::filesystem::path& file, float x, float y) {
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  EXPECT_NE(loaded, nullptr) << file;
  if (!loaded) return {};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  const auto* p = static_cast<const uint8_t*>(s->pixels) + static_cast<int>(y * s->h) * s->pitch +
                  static_cast<int>(x * s->w) * 4;
  const SDL_Color c{p[0], p[1], p[2], p[3]};
  SDL_FreeSurface(s);
  return c;
}

int Brightness(SDL_Color c) { return c.r + c.g + c.b; }

TEST(AdShot, TheShownAdCoversTheMenuAndItsCanvas) {
  test::TempDir dir("adshot");
  SimOptions o;
  o.screen = {540, 960};
  o.seconds = 3.0;
  o.prefs = {{"ruleEL", "bool", "true"}, {"ruleRW", "bool", "true"}};
  o.shots = {{1.9, (dir.Path() / "menu.png").string()}, {2.9, (dir.Path() / "ad.png").string()}};
  Simulator sim(o, SimProgramParts());
  std::istringstream script("0.5 click Endless Button\n2.0 click Chest Tap\n");
  sim.SetScript(InputScript::Parse(script, o.dt));
  sim.Run();
  // Beside the card: the sky, then dimmed; the back button (canvas) above it, dimmed too.
  for (const auto& [x, y] : {std::pair{0.02f, 0.5f}, std::pair{0.13f, 0.06f}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    const int before = Brightness(Pixel(dir.Path() / "menu.png", x, y));
    EXPECT_GT(before, 150);
    EXPECT_LT(Brightness(Pixel(dir.Path() / "ad.png", x, y)), before / 3);
  }
  const SDL_Color card = Pixel(dir.Path() / "ad.png", 0.1f, 0.5f);
  EXPECT_NEAR(card.r, 0.12 * 255, 3);
  EXPECT_NEAR(card.b, 0.3 * 255, 3);
}

}  // namespace
}  // namespace sky
