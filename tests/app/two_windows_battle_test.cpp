// Two real game windows on one virtual display meet in a random battle through the room
// server the first one hosts, driven by synthetic taps as a player's; both show their
// battle label (1P on the first, 2P on the second) once the battle scene runs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "harness/pg_cluster.h"
#include "harness/temp_dir.h"
#include "platform/sdl/sdl_library.h"

namespace sky::test {
namespace {

bool Have(const std::string& program) { return std::system(("command -v " + program + " >/dev/null").c_str()) == 0; }

// Pixels of the label's colour within columns [x0, x1) of the picture.
int Matching(SDL_Surface* s, int x0, int x1, SDL_Color want) {
  int n = 0;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    for (int x = x0; x < std::min(x1, s->w); ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
      n += std::abs(r - want.r) < 12 && std::abs(g - want.g) < 12 && std::abs(b - want.b) < 12;
    }
  SDL_UnlockSurface(s);
  return n;
}

TEST(TwoWindowsBattle, ARandomBattleStartsAndEndsAlikeInBothWindows) {
  if (!Have("xvfb-run") || !Have("xdotool") || !Have("import")) GTEST_SKIP() << "needs xvfb-run, xdotool and import";
  TempDir dir("twowin");
  // Ports of their own, so that the windows meet nobody else on this machine.
  const std::filesystem::path settings = dir.Path() / "settings.json";
  std::ofstream(settings) << R"({"rooms": {"address": "127.0.0.1:)" << FreePort()
                          << R"("}, "cloud": {"address": "http://127.0.0.1:)" << FreePort()
                          << R"(", "applicationKey": "two-windows"}})";
  const std::string cmd = "timeout 150 xvfb-run -a -s '-screen 0 1200x1000x24' " + std::string(SKYHOP_TEST_DIR) +
                          "/app/two_windows_battle.sh " + SKYHOP_GAME + " '" + settings.string() + "' '" +
                          dir.Path().string() + "' > '" + (dir.Path() / "run.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(dir.Path() / "run.log").rdbuf();

  SdlLibrary library{0};
  // The labels' face colours in the battle scene: 1P red, 2P blue.
  const SDL_Color red{242, 89, 77, 255}, blue{77, 140, 242, 255};
  bool both = false;
  for (int n = 1; n <= 8 && !both; ++n) {
    SDL_Surface* shot = IMG_Load((dir.Path() / ("shot" + std::to_string(n) + ".png")).c_str());
    ASSERT_NE(shot, nullptr) << n;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(shot);
    both = Matching(argb, 0, 540, red) > 300 && Matching(argb, 600, 1140, blue) > 300;
    SDL_FreeSurface(argb);
  }
  EXPECT_TRUE(both) << std::ifstream(dir.Path() / "a.log").rdbuf();

  // Nobody climbed: both windows end with the draw (its face colour, green) on their result.
  const SDL_Color draw{102, 191, 102, 255};
  bool ended = false;
  for (int n = 1; n <= 14 && !ended; ++n) {
    SDL_Surface* shot = IMG_Load((dir.Path() / ("end" + std::to_string(n) + ".png")).c_str());
    ASSERT_NE(shot, nullptr) << n;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(shot);
    ended = Matching(argb, 0, 540, draw) > 300 && Matching(argb, 600, 1140, draw) > 300;
    SDL_FreeSurface(argb);
  }
  EXPECT_TRUE(ended) << std::ifstream(dir.Path() / "a.log").rdbuf();
}

}  // namespace
}  // namespace sky::test
