// The cost of drawing a frame into a real window at 1080x1920 with vsync off: the menu by day
// and at night, and an Endless climb high enough for its night sky. Each moment is drawn with the
// drawer leaving out what cannot show (sprites with no opacity, and what lies under an opaque
// sprite that fills the view) and drawn whole, in alternating rounds within one run. Prints the
// wall time and the process's processor time (every thread of the renderer) per frame, the
// ratios of lean to whole (the median of rounds of each, drawn in turn) and whether they meet
// the goal (at most 0.5).
//   window_frame_bench           the measurement (re-runs itself under xvfb-run -a without a
//                                display)
//   window_frame_bench --smoke   a few frames of each moment, checking that they were drawn,
//                                not how fast
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "platform/sdl/scene_drawer.h"
#include "platform/sdl/sdl_window.h"
#include "playtest/climbing_run.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr double kGoal = 0.5;
constexpr int kRounds = 9;
constexpr int kFramesPerRound = 80;
constexpr int kSmokeFrames = 3;
// The Endless night sky is wholly opaque from this height; the climb gives up after a minute.
constexpr float kNightHeight = 285.0f;
constexpr int kMaxClimbFrames = 60 * 60 * 3;
constexpr const char* kUnderXvfb = "SKYHOP_BENCH_UNDER_XVFB";

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Without a display, the same command again inside a virtual one big enough for the window.
void RunUnderXvfbIfNeeded(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return;
  if (std::getenv(kUnderXvfb)) throw std::runtime_error("xvfb-run gave no DISPLAY");
  setenv(kUnderXvfb, "1", 1);
  std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                             const_cast<char*>("-screen 0 1280x2048x24")};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp("xvfb-run", args.data());
  throw std::runtime_error(std::string("no display, and cannot run xvfb-run: ") + std::strerror(errno));
}

// Waits until the renderer has finished what it was given: reading a pixel back needs it done.
uint32_t Finish(SDL_Renderer* renderer) {
  const SDL_Rect centre{kWidth / 2, kHeight / 2, 1, 1};
  uint32_t pixel = 0;
  SDL_RenderSetViewport(renderer, nullptr);
  if (SDL_RenderReadPixels(renderer, &centre, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0)
    throw std::runtime_error(std::string("cannot read the window back: ") + SDL_GetError());
  return pixel & 0xFFFFFF;
}

struct Cost {
  double wall = 0.0;  // seconds
  double cpu = 0.0;
  int frames = 0;
  int sprites = 0;  // drawn in the last frame
};

// `frames` frames of the engine's present moment, drawn and shown.
void DrawFrames(sky::SdlWindow& window, sky::SceneDrawer& drawer, sky::Engine& engine, bool whole,
                int frames, Cost& cost) {
  drawer.SetDrawEverything(whole);
  Finish(window.Renderer());
  const double wall = WallSeconds(), cpu = CpuSeconds();
  for (int i = 0; i < frames; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    drawer.Draw(engine, kWidth, kHeight);
    window.Present();
  }
  Finish(window.Renderer());
  cost.wall += WallSeconds() - wall;
  cost.cpu += CpuSeconds() - cpu;
  cost.frames += frames;
  cost.sprites = drawer.SpritesDrawn();
}

// The floor both modes pay: `frames` frames cleared and shown with nothing drawn.
void EmptyFrames(sky::SdlWindow& window, int frames, Cost& cost) {
  Finish(window.Renderer());
  const double wall = WallSeconds(), cpu = CpuSeconds();
  for (int i = 0; i < frames; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(window.Renderer(), 0, 0, 0, 255);
    SDL_RenderClear(window.Renderer());
    window.Present();
  }
  Finish(window.Renderer());
  cost.wall += WallSeconds() - wall;
  cost.cpu += CpuSeconds() - cpu;
  cost.frames += frames;
}

struct Moment {
  std::string name;
  Cost lean, whole, empty;
  std::vector<double> wallRatios, cpuRatios;  // lean / whole, one a round
};

// The middle one: a round slowed by the rest of the machine moves it least.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

Moment Measure(const std::string& name, sky::SdlWindow& window, sky::SceneDrawer& drawer, sky::Engine& engine,
               bool smoke) {
  Moment m{name, {}, {}, {}, {}, {}};
  const int rounds = smoke ? 1 : kRounds;
  const int frames = smoke ? kSmokeFrames : kFramesPerRound;
  DrawFrames(window, drawer, engine, false, frames, m.lean);  // textures made, caches warm
  m.lean = {};
  for (int r = 0; r < rounds; ++r) {
    Cost lean, whole;
    EmptyFrames(window, frames, m.empty);  // first, so the window ends on a drawn frame
    // Which goes first alternates, so neither always follows the other's leftovers.
    if (r % 2 == 0) DrawFrames(window, drawer, engine, false, frames, lean);
    DrawFrames(window, drawer, engine, true, frames, whole);
    if (r % 2 == 1) DrawFrames(window, drawer, engine, false, frames, lean);
    m.wallRatios.push_back(lean.wall / whole.wall);
    m.cpuRatios.push_back(lean.cpu / whole.cpu);
    for (auto [sum, one] : {std::pair{&m.lean, &lean}, std::pair{&m.whole, &whole}}) {
      sum->wall += one->wall;
      sum->cpu += one->cpu;
      sum->frames += one->frames;
      sum->sprites = one->sprites;
    }
  }
  if (m.lean.sprites <= 0 || m.whole.sprites <= 0) throw std::runtime_error(name + ": no sprite was drawn");
  if (Finish(window.Renderer()) == 0) throw std::runtime_error(name + ": the window's centre stayed black");
  if (m.lean.sprites >= m.whole.sprites)
    throw std::runtime_error(name + ": nothing was left out (" + std::to_string(m.lean.sprites) + " sprites)");
  return m;
}

std::unique_ptr<sky::Simulator> Menu() {
  sky::SimOptions o;
  o.scene = "Menu";
  o.dt = 0.02;
  o.screen = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
  o.keepReplays = false;
  auto sim = std::make_unique<sky::Simulator>(o, sky::SimProgramParts());
  sim->Begin();
  return sim;
}

void Report(const Moment& m) {
  auto ms = [](double s, int frames) { return frames ? s * 1000.0 / frames : 0.0; };
  const double wall = Median(m.wallRatios), cpu = Median(m.cpuRatios);
  std::printf("%-22s lean  %6.2f ms wall %7.2f ms cpu (%2d sprites) | whole %6.2f ms wall %7.2f ms cpu "
              "(%2d sprites)\n",
              m.name.c_str(), ms(m.lean.wall, m.lean.frames), ms(m.lean.cpu, m.lean.frames), m.lean.sprites,
              ms(m.whole.wall, m.whole.frames), ms(m.whole.cpu, m.whole.frames), m.whole.sprites);
  const double floor = ms(m.empty.wall, m.empty.frames);
  const double leanWall = ms(m.lean.wall, m.lean.frames), wholeWall = ms(m.whole.wall, m.whole.frames);
  std::printf("%-22s an empty frame (cleared and shown, nothing drawn) %.2f ms wall %.2f ms cpu; above it, "
              "lean / whole wall %.2f\n",
              m.name.c_str(), floor, ms(m.empty.cpu, m.empty.frames),
              wholeWall > floor ? std::max(0.0, leanWall - floor) / (wholeWall - floor) : 0.0);
  std::printf("%-22s lean / whole (median of %zu rounds): wall %.2f (goal <= %.1f: %s), cpu %.2f (goal <= %.1f: %s)\n", m.name.c_str(),
              m.wallRatios.size(), wall, kGoal, wall <= kGoal ? "met" : "not met", cpu, kGoal, cpu <= kGoal ? "met" : "not met");
  std::fflush(stdout);
}

int Main(bool smoke) {
  // A real window on X: the virtual display's software GL, not SDL's drawing nowhere.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  sky::SdlWindow window({kWidth, kHeight, false, "skyhop window frame bench"});
  const SDL_Point out = window.OutputSize();
  if (out.x != kWidth || out.y != kHeight)
    throw std::runtime_error("the window is " + std::to_string(out.x) + "x" + std::to_string(out.y) + ", not 1080x1920");
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(window.Renderer(), &info);
  std::printf("renderer %s, %dx%d, vsync %s\n", info.name, out.x, out.y,
              (info.flags & SDL_RENDERER_PRESENTVSYNC) ? "on" : "off");
  std::fflush(stdout);

  std::vector<Moment> moments;
  {
    auto menu = Menu();
    sky::SceneDrawer drawer(window.Renderer(), menu->GetEngine().Config().assetsDir, [](const std::string&) {});
    menu->RunUntil(4);
    moments.push_back(Measure("menu by day", window, drawer, menu->GetEngine(), smoke));
    Report(moments.back());
    if (!smoke) {
      menu->RunUntil(134);
      moments.push_back(Measure("menu at night", window, drawer, menu->GetEngine(), smoke));
      Report(moments.back());
    }
  }
  {
    sky::playtest::ClimbingRun climb({});
    const int frames = smoke ? 60 : kMaxClimbFrames;
    for (int i = 0; i < frames && climb.Height() < kNightHeight && !climb.Ended(); ++i) climb.Frame();
    const bool night = climb.Height() >= kNightHeight;
    std::printf("the climb reached height %.0f%s\n", climb.Height(), night ? " (night)" : "");
    sky::SceneDrawer drawer(window.Renderer(), climb.GetEngine().Config().assetsDir, [](const std::string&) {});
    moments.push_back(Measure(night ? "Endless climb at night" : "Endless climb", window, drawer,
                              climb.GetEngine(), smoke));
    Report(moments.back());
  }
  if (smoke) std::printf("smoke: %zu moments drawn in a window\n", moments.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const bool smoke = argc == 2 && std::strcmp(argv[1], "--smoke") == 0;
    if (argc > 2 || (argc == 2 && !smoke)) {
      std::fprintf(stderr, "usage: window_frame_bench [--smoke]\n");
      return 2;
    }
    RunUnderXvfbIfNeeded(argc, argv);
    return Main(smoke);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window_frame_bench: %s\n", e.what());
    return 1;
  }
}
