// Frame cost and heap of a real Endless climb at minutes 1, 10 and 30: a program climbs as fast
// as it can (src/playtest/climbing_run.h) while the enemies fly; nothing ends the run. Each
// minute is measured in a process of its own, so each carries the same one-time allocations.
// Prints each minute's mean engine frame and heap in use at its end, the ratios against minute
// 1 and whether they meet the goal (at most 1.2), and how many enemies fly at each minute: a
// frame's cost grows with them, and the enemy bands send more as the climb rises.
//   endless_bench            the three minutes, side by side
//   endless_bench --smoke    a short climb whose answers are checked, not its speed
//   endless_bench --minute N one minute (what the processes run)
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "playtest/climbing_run.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"

namespace {

constexpr int kFramesPerMinute = 3600;
constexpr double kGoal = 1.2;

struct Minute {
  int minute = 0;
  double frameUs = 0.0;
  double heapKiB = 0.0;
  int landings = 0;
  int bodies = 0;
  int objects = 0;
  double height = 0.0;
  double active = 0.0;   // objects active in the scene, on average over the minute
  double enemies = 0.0;  // enemies in flight, on average over the minute
};

// Plays up to the start of `minute`, then times its frames.
Minute Play(int minute, int measuredFrames) {
  sky::playtest::ClimbingRun run({});
  for (long i = 0; i < static_cast<long>(minute - 1) * kFramesPerMinute; ++i) run.Frame();
  double seconds = 0.0;
  long active = 0;
  long enemies = 0;
  for (int i = 0; i < measuredFrames; ++i) {
    seconds += run.Frame();
    if (i % 60 == 0) {
      active += run.ActiveObjects();
      enemies += run.Enemies();
    }
  }
  if (run.Ended()) throw std::runtime_error("the run ended, though nothing may end it");
  Minute m;
  m.minute = minute;
  m.frameUs = seconds / measuredFrames * 1e6;
  m.heapKiB = static_cast<double>(mallinfo2().uordblks) / 1024.0;
  m.landings = run.Landings();
  m.bodies = static_cast<int>(run.GetEngine().Physics().BodyCount());
  m.objects = static_cast<int>(run.GetEngine().AllObjects().size());
  m.height = run.Height();
  m.active = static_cast<double>(active) / ((measuredFrames + 59) / 60);
  m.enemies = static_cast<double>(enemies) / ((measuredFrames + 59) / 60);
  return m;
}

void Print(const Minute& m) {
  std::printf("minute %d: %.1f %.2f %.3f %.1f %d %d %d %.1f\n", m.minute, m.active, m.enemies, m.frameUs,
              m.heapKiB, m.landings, m.bodies, m.objects, m.height);
}

// Runs `self --minute N` and reads its line.
Minute InProcessOfItsOwn(const char* self, int minute) {
  const std::string command = std::string(self) + " --minute " + std::to_string(minute);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start " + command);
  Minute m;
  char line[512];
  bool read = false;
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::sscanf(line, "minute %d: %lf %lf %lf %lf %d %d %d %lf", &m.minute, &m.active, &m.enemies,
                    &m.frameUs, &m.heapKiB, &m.landings, &m.bodies, &m.objects, &m.height) == 9)
      read = true;
    else
      std::fputs(line, stderr);
  }
  const int status = pclose(pipe);
  if (!read || status != 0) throw std::runtime_error(command + " failed");
  return m;
}

int Smoke() {
  // About 20 seconds of climbing: the program must have climbed, the run must go on.
  const Minute m = Play(1, 20 * 60);
  std::printf("smoke: %d landings, height %.1f, %d bodies, %.1f us per frame\n", m.landings,
              m.height, m.bodies, m.frameUs);
  if (m.landings < 8 || m.height < 15.0) {
    std::fprintf(stderr, "endless_bench: the climbing program did not climb (%d landings)\n", m.landings);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::strcmp(argv[1], "--smoke") == 0) return Smoke();
    if (argc == 3 && std::strcmp(argv[1], "--minute") == 0) {
      Print(Play(std::atoi(argv[2]), kFramesPerMinute));
      return 0;
    }
    std::vector<Minute> minutes;
    for (int minute : {1, 10, 30}) {
      minutes.push_back(InProcessOfItsOwn(argv[0], minute));
      const Minute& m = minutes.back();
      std::printf("minute %2d: %7.1f us per frame, heap %8.1f KiB, %5d landings, height %7.1f, "
                  "%5d bodies, %6d objects (%.0f active, %.1f enemies in flight)\n",
                  m.minute, m.frameUs, m.heapKiB, m.landings, m.height, m.bodies, m.objects, m.active,
                  m.enemies);
      std::fflush(stdout);
    }
    const Minute& first = minutes[0];
    if (first.landings < 10) throw std::runtime_error("minute 1 climbed too little to measure a climb");
    for (size_t i = 1; i < minutes.size(); ++i) {
      const Minute& m = minutes[i];
      const double frame = m.frameUs / first.frameUs;
      const double heap = m.heapKiB / first.heapKiB;
      std::printf("frame cost minute %d / minute 1: %.2f (goal <= %.1f: %s); enemies in flight %.2f times "
                  "as many\n",
                  m.minute, frame, kGoal, frame <= kGoal ? "met" : "not met", m.enemies / first.enemies);
      std::printf("heap held minute %d / minute 1: %.2f (goal <= %.1f: %s)\n", m.minute, heap,
                  kGoal, heap <= kGoal ? "met" : "not met");
    }
    // Above 300 the enemy bands no longer change: minutes 10 and 30 meet the same enemies, while
    // minute 1 meets fewer (the bands bring them more often as the climb rises).
    std::printf("frame cost minute 30 / minute 10 (the same enemy bands): %.2f (goal <= %.1f: %s)\n",
                minutes[2].frameUs / minutes[1].frameUs, kGoal,
                minutes[2].frameUs / minutes[1].frameUs <= kGoal ? "met" : "not met");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "endless_bench: %s\n", e.what());
    return 1;
  }
}
