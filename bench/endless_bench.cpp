// Frame cost and memory of a ten-minute Endless run at the shortest steady spawn interval: the
// view is lifted to a height where every big eagle sets the interval to one second, so that an
// enemy pair is made every second (thousands of copies by minute ten). The frames of minute 1
// and of minute 10 are timed side by side, the heap the run holds at the end of each minute is
// measured, and both ratios are printed: they should stay near 1.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/enemy_generator.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_world.h"
#include "ratio_reporter.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerMinute = 3600;
// The generator rides 1.55 below the view's centre: at 268.45 it is in the band [250, 300), where a
// big eagle sets the interval to 1 s and a big dragon leaves it.
constexpr float kViewHeight = 270.0f;

// Bytes handed out by the allocator and not yet freed.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

std::unique_ptr<sky::Simulator> StartEndless() {
  sky::SimOptions options;
  options.scene = "EndLess";
  options.character = 1;
  options.seconds = 11 * 60;
  auto sim = std::make_unique<sky::Simulator>(options, sky::SimProgramParts());
  sim->Begin();
  // The Endless camera leaves the view where it is until the climber lands higher up, which a
  // climber standing on the ground never does.
  sim->GetEngine().Find("Main Camera")->SetPosition({0.0f, kViewHeight});
  return sim;
}

void EndlessMinute(benchmark::State& state) {
  const int minute = static_cast<int>(state.range(0));
  const double heapBefore = HeapInUse();
  auto sim = StartEndless();
  sky::Engine& engine = sim->GetEngine();
  const size_t placed = engine.AllObjects().size();
  for (int i = 0; i < (minute - 1) * kFramesPerMinute; ++i) engine.Frame(kFrame);
  for (auto _ : state) engine.Frame(kFrame);
  state.counters["heapKB"] = (HeapInUse() - heapBefore) / 1024.0;

  int inactive = 0;
  const auto all = engine.AllObjects();
  for (size_t i = placed; i < all.size(); ++i)
    if (!all[i]->ActiveInHierarchy()) ++inactive;
  state.counters["copies"] = static_cast<double>(all.size() - placed);
  state.counters["inactive"] = inactive;
  state.counters["bodies"] = engine.Physics().BodyCount();
  state.counters["span"] =
      engine.Find("Main Camera/EnemyGenerator")->GetComponent<sky::EnemyGenerator>()->Span();
}

BENCHMARK(EndlessMinute)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(kFramesPerMinute)
    ->Unit(benchmark::kMicrosecond);

const double* Find(const std::map<std::string, double>& values, const std::string& prefix) {
  for (const auto& [name, value] : values)
    if (name.rfind(prefix, 0) == 0) return &value;
  return nullptr;
}

// Remembers each run's heap beside its time.
class HeapReporter : public sky::bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("heapKB");
      if (it != r.counters.end()) heapKB[r.benchmark_name()] = it->second.value;
    }
  }
  std::map<std::string, double> heapKB;
};

void PrintRatio(const char* what, const std::map<std::string, double>& values, const char* unit) {
  const double* first = Find(values, "EndlessMinute/1/");
  const double* tenth = Find(values, "EndlessMinute/10/");
  if (first && tenth && *first > 0)
    std::printf("%s minute 10 / minute 1: %.2f (%.1f %s vs %.1f %s)\n", what, *tenth / *first,
                *tenth, unit, *first, unit);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  HeapReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio("frame cost", reporter.times, "us per frame");
  PrintRatio("heap held", reporter.heapKB, "KiB");
  benchmark::Shutdown();
  return 0;
}
