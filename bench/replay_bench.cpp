// What verifying a posted score costs the server: one replay played again headless by the
// game's own code, for a 33-second Time Attack run and an Endless run of over ten minutes,
// side by side with the time the run took to play. Prints each ratio (verification time over
// play time) and the verifications one core manages per second; with several workers at once
// the per-core rate shows how far the pool scales.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/replay_verifier.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "platform/replay/replay_codec.h"
#include "ratio_reporter.h"

namespace {

// A run played to its end with no gesture: Time Attack ends by its time limit (33 s of play
// after the countdown), Endless (seed 4) when an enemy comes for the climber after 11 minutes.
sky::Replay RecordedRun(const char* scene, uint64_t seed) {
  sky::SimOptions o;
  o.scene = scene;
  o.seed = seed;
  o.character = 1;
  o.keepReplays = false;
  sky::Simulator sim(o, sky::SimProgramParts());
  sim.Begin();
  sky::Engine& e = sim.GetEngine();
  while (!e.Replays().Finished() && e.Time() < 3600.0) sim.PlayFrame(1.0f / 60.0f);
  return e.Replays().Finished() ? *e.Replays().Finished() : sky::Replay{};
}

const sky::Replay& Run(int which) {
  static const sky::Replay timeAttack = RecordedRun("TimeAttack", 1);
  static const sky::Replay endless = RecordedRun("EndLess", 4);
  return which == 0 ? timeAttack : endless;
}

void Verify(benchmark::State& state) {
  const sky::Replay& run = Run(static_cast<int>(state.range(0)));
  sky::ReplayVerifier verifier;
  for (auto _ : state) {
    const auto verdict = verifier.Judge(run, std::chrono::steady_clock::now() + std::chrono::minutes(1));
    if (!verdict.verified) state.SkipWithError(verdict.reason.c_str());
  }
  state.counters["playSeconds"] = benchmark::Counter(run.Seconds(), benchmark::Counter::kAvgThreads);
  state.counters["replayKB"] =
      benchmark::Counter(static_cast<double>(sky::ReplayCodec::Encode(run).size()) / 1024.0, benchmark::Counter::kAvgThreads);
}

BENCHMARK(Verify)->ArgName("endless")->Arg(0)->Arg(1)->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  sky::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* names[] = {"33-s Time Attack", "Endless"};
  for (int which = 0; which < 2; ++which) {
    const double play = Run(which).Seconds();
    for (int threads : {1, 4}) {
      const std::string key = "Verify/endless:" + std::to_string(which) + "/real_time/threads:" + std::to_string(threads);
      const auto it = reporter.times.find(key);
      if (it == reporter.times.end() || play <= 0) continue;
      // Wall time over every worker's replays: one replay takes `threads` times as long.
      const double perReplay = it->second / 1000.0 * threads;
      std::printf("%s run (%.1f s of play), %d worker%s: verification / play time %.5f, %.1f verifications per second per core\n",
                  names[which], play, threads, threads == 1 ? "" : "s", perReplay / play, 1.0 / perReplay);
    }
  }
  benchmark::Shutdown();
  return 0;
}
