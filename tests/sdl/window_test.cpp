// The real game binary in a window on a virtual display: it starts, draws, and its picture
// through the window matches the headless picture of the same frame.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_library.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

const std::string kScenes = std::string(SKYHOP_TEST_DIR) + "/sdl/fixtures/scenes";
const std::string kAssets = std::string(SKYHOP_SOURCE_DIR) + "/assets";
constexpr int kGridW = 54, kGridH = 96;

struct Outcome {
  int code = -1;
  std::string output;
};

Outcome Shell(const std::string& command) {
  Outcome run;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) run.output.append(buf.data(), n);
  run.code = pclose(pipe.release());
  return run;
}

// The picture averaged down to a kGridW x kGridH grid of RGB values, so that two renderers'
// rounding and text smoothing do not count, only what is where.
std::vector<double> Grid(const std::string& file, int* width = nullptr) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return {};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (width) *width = s->w;
  std::vector<double> grid(kGridW * kGridH * 3, 0.0);
  std::vector<int> count(kGridW * kGridH, 0);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const int cell = (y * kGridH / s->h) * kGridW + x * kGridW / s->w;
      for (int c = 0; c < 3; ++c) grid[cell * 3 + c] += (row[x] >> (16 - 8 * c)) & 0xFF;
      ++count[cell];
    }
  }
  SDL_FreeSurface(s);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] /= std::max(1, count[i / 3]);
  return grid;
}

struct Difference {
  double mean = 0.0;
  double worstCell = 0.0;
};

Difference Compare(const std::vector<double>& a, const std::vector<double>& b) {
  Difference d;
  for (size_t cell = 0; cell < a.size() / 3; ++cell) {
    double cellDiff = 0.0;
    for (int c = 0; c < 3; ++c) cellDiff += std::fabs(a[cell * 3 + c] - b[cell * 3 + c]) / 3.0;
    d.mean += cellDiff;
    d.worstCell = std::max(d.worstCell, cellDiff);
  }
  d.mean /= static_cast<double>(a.size() / 3);
  return d;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v xvfb-run").code != 0) GTEST_SKIP() << "xvfb-run is not installed";
    dir_ = fs::temp_directory_path() / ("skyhop-window-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Common() const {
    return " --seed 1 --scenes " + kScenes + " --assets " + kAssets + " --scene Window --dt 0.02";
  }
  Outcome Window(const std::string& size, int frames, const std::string& file) const {
    return Shell("xvfb-run -a -s '-screen 0 1400x2000x24' " + std::string(SKYHOP_GAME) + " play --data " +
                 Path("data") + Common() + " --window " + size + " --window-shot " + std::to_string(frames) +
                 " " + file);
  }
  Outcome Shot(double time, const std::string& file) const {
    return Shell(std::string(SKYHOP_SIM) + Common() + " --seconds " + std::to_string(time) + " --shot " +
                 std::to_string(time) + " " + file);
  }

  fs::path dir_;
  SdlLibrary library_{0};
};

TEST_F(WindowTest, TheWindowDrawsTheFrameTheHeadlessShotDraws) {
  ASSERT_EQ(Shot(0.5, Path("shot.png")).code, 0);
  ASSERT_EQ(Shot(0.02, Path("early.png")).code, 0);
  const auto shot = Grid(Path("shot.png"));
  ASSERT_FALSE(shot.empty());
  struct Case {
    std::string window;
    int viewWidth;      // the picture leaves the letterbox bars out
    double meanLimit;   // a smaller view renders text and edges at another size
    double worstLimit;
  };
  for (const Case& c : {Case{"1300x1920", 1080, 0.5, 5.0}, Case{"700x960", 540, 1.5, 30.0}}) {
    const std::string file = Path("window-" + c.window + ".png");
    const Outcome window = Window(c.window, 25, file);
    ASSERT_EQ(window.code, 0) << window.output;
    int width = 0;
    const auto seen = Grid(file, &width);
    ASSERT_FALSE(seen.empty()) << c.window;
    EXPECT_EQ(width, c.viewWidth) << c.window;
    const Difference same = Compare(seen, shot);
    std::printf("window %s: mean %.2f, worst cell %.1f\n", c.window.c_str(), same.mean, same.worstCell);
    EXPECT_LT(same.mean, c.meanLimit) << c.window;
    EXPECT_LT(same.worstCell, c.worstLimit) << c.window;
    if (c.viewWidth == 1080) {
      // The falling hand has moved between frames 1 and 25: the comparison must see that.
      EXPECT_GT(Compare(seen, Grid(Path("early.png"))).worstCell, 40.0);
    }
  }
}

// The menu of the game itself on a screen wider than 9:16 (its stage in the middle, the scenery
// to the edges) and on a taller one: the window shows what the headless picture shows.
TEST_F(WindowTest, TheMenuOnAWideAndATallScreenMatchesItsHeadlessPicture) {
  struct Case {
    std::string screen;
    std::string window;
    double meanLimit;
    double worstLimit;
  };
  // The window's renderer rounds some art pixels' edges the other way (a cell's worst is a line
  // of such edges) and blends the shade beside the stage a level apart; a backdrop that stopped
  // short of the edges, a missing shade or a misplaced stage is far more (a mean above 20).
  for (const Case& c : {Case{"1920x1080", "1920x1080", 1.5, 30.0}, Case{"1080x2400", "540x1200", 1.5, 30.0}}) {
    const std::string common = " --seed 1 --scene Menu --dt 0.02 --screen " + c.screen;
    const std::string shot = Path("menu-" + c.screen + ".png");
    const Outcome headless = Shell(std::string(SKYHOP_SIM) + common + " --offline --data " + Path("sim-" + c.screen) +
                                   " --seconds 0.5 --shot 0.5 " + shot);
    ASSERT_EQ(headless.code, 0) << headless.output;
    const std::string file = Path("menu-window-" + c.screen + ".png");
    const Outcome window = Shell("xvfb-run -a -s '-screen 0 2000x2000x24' " + std::string(SKYHOP_GAME) +
                                 " play --data " + Path("window-" + c.screen) + common + " --window " + c.window +
                                 " --window-shot 25 " + file);
    ASSERT_EQ(window.code, 0) << window.output;
    const Difference same = Compare(Grid(file), Grid(shot));
    std::printf("menu on %s in a %s window: mean %.2f, worst cell %.1f\n", c.screen.c_str(), c.window.c_str(),
                same.mean, same.worstCell);
    EXPECT_LT(same.mean, c.meanLimit) << c.screen;
    EXPECT_LT(same.worstCell, c.worstLimit) << c.screen;
  }
}

TEST_F(WindowTest, WithoutADisplayItSaysHowToRun) {
  const Outcome run = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(SKYHOP_GAME) +
                        " play" + Common());
  EXPECT_EQ(run.code >> 8, 1);
  EXPECT_NE(run.output.find("xvfb-run -a ./skyhop play"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("./skyhop sim"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace sky
