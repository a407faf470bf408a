// A recorded run shown in the game's window on a virtual display: it plays with its mark, and a
// replay of another build is refused with the reason.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/sdl_library.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

std::pair<int, std::string> Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return {pclose(pipe.release()), out};
}

// The mean colour of a rectangle of the picture, as fractions of its size.
std::array<double, 3> Mean(SDL_Surface* s, double x0, double y0, double x1, double y1) {
  std::array<double, 3> sum{};
  int count = 0;
  for (int y = static_cast<int>(y0 * s->h); y < static_cast<int>(y1 * s->h); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = static_cast<int>(x0 * s->w); x < static_cast<int>(x1 * s->w); ++x, ++count)
      for (int c = 0; c < 3; ++c) sum[c] += (row[x] >> (16 - 8 * c)) & 0xFF;
  }
  for (double& v : sum) v /= std::max(1, count);
  return sum;
}

TEST(ReplayWindow, ShowsTheLastRunMarkedAndRefusesAnotherBuilds) {
  if (Shell("command -v xvfb-run").first != 0) GTEST_SKIP() << "xvfb-run is not installed";
  SdlLibrary library(0);
  const fs::path dir = fs::temp_directory_path() / ("skyhop-replay-window-" + std::to_string(getpid()));
  const std::string data = (dir / "data").string();
  ASSERT_EQ(Shell(std::string(SKYHOP_SIM) + " --scene TimeAttack --seconds 40 --data " + data).first, 0);
  const std::string shot = (dir / "replay.png").string();
  const auto shown = Shell("xvfb-run -a -s '-screen 0 600x1000x24' " + std::string(SKYHOP_GAME) + " play --data " + data +
                         " --replay last --window 540x960 --window-shot 120 " + shot);
  ASSERT_EQ(shown.first, 0) << shown.second;
  EXPECT_NE(shown.second.find("showing"), std::string::npos) << shown.second;
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  // The mark's dark tag stands in the sky's top left corner; the sky beside it is light.
  const auto tag = Mean(s, 0.03, 0.015, 0.2, 0.035);
  const auto sky = Mean(s, 0.3, 0.15, 0.7, 0.25);
  SDL_FreeSurface(s);
  EXPECT_LT(tag[0] + tag[1] + tag[2], 0.5 * (sky[0] + sky[1] + sky[2]));

  // The same file made by another build: the build is the text after the header's magic and
  // version, so one changed letter of it is another build.
  const fs::path other = dir / "other.replay";
  fs::copy_file(fs::path(data) / "replays" / "last-1.replay", other);
  {
    std::FILE* f = std::fopen(other.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 16, SEEK_SET);  // "SKYHOP-REPLAY", the version, the build's length, "sk"
    std::fputc('X', f);
    std::fclose(f);
  }
  const auto refused = Shell(std::string(SKYHOP_GAME) + " play --replay " + other.string());
  EXPECT_NE(refused.first, 0);
  EXPECT_NE(refused.second.find("a replay plays only in the build that made it"), std::string::npos) << refused.second;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace sky
