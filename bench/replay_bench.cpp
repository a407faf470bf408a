// What verifying a posted score costs the server: one replay played again headless by the
// game's own code, for climbing runs (the play-test's careful player, src/playtest): a Time
// Attack run to its time limit and an Endless run to the hit that ends it, side by side with
// the time the run took to play. Prints each ratio (verification time over play time) and the
// verifications one core manages per second; with several workers at once the per-core rate
// shows how far the pool scales. With --smoke, verifies each run once and checks the verdict.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "app/replay_verifier.h"
#include "climb/ta_player_controller.h"
#include "platform/replay/replay_codec.h"
#include "platform/scene/engine.h"
#include "ratio_reporter.h"
#include "playtest/climbing_run.h"

namespace {

constexpr double kLongest = 20 * 60.0;  // an Endless run is given at most this long

// A run climbed to its own end, as a player's is: nothing but its gestures.
sky::Replay RecordedRun(const char* scene, uint64_t seed) {
  sky::playtest::ClimbingRun run({.scene = scene, .seed = seed, .untouchable = false, .keepReplays = false});
  sky::Engine& e = run.GetEngine();
  while (!e.Replays().Finished() && e.Time() < kLongest) run.Frame();
  if (!e.Replays().Finished()) throw std::runtime_error(std::string(scene) + ": the run did not end");
  if (run.Landings() < 5) throw std::runtime_error(std::string(scene) + ": the run did not climb");
  return *e.Replays().Finished();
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

int Smoke() {
  sky::ReplayVerifier verifier;
  for (int which = 0; which < 2; ++which) {
    const sky::Replay& run = Run(which);
    const auto verdict = verifier.Judge(run, std::chrono::steady_clock::now() + std::chrono::minutes(2));
    std::printf("%s: %.1f s of play, %zu frames: %s %s\n", which ? "Endless" : "Time Attack",
                run.Seconds(), run.frames.size(), verdict.verified ? "verified" : "refused",
                verdict.reason.c_str());
    if (!verdict.verified) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::strcmp(argv[1], "--smoke") == 0) return Smoke();
    benchmark::Initialize(&argc, argv);
    sky::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* names[] = {"Time Attack", "Endless"};
    for (int which = 0; which < 2; ++which) {
      const double play = Run(which).Seconds();
      for (int threads : {1, 4}) {
        const std::string key = "Verify/endless:" + std::to_string(which) + "/real_time/threads:" + std::to_string(threads);
        const auto it = reporter.times.find(key);
        if (it == reporter.times.end() || play <= 0) throw std::runtime_error("no figure for " + key);
        // Wall time over every worker's replays: one replay takes `threads` times as long.
        const double perReplay = it->second / 1000.0 * threads;
        std::printf("%s climbing run (%.1f s of play), %d worker%s: verification / play time %.5f, %.1f verifications per second per core\n",
                    names[which], play, threads, threads == 1 ? "" : "s", perReplay / play, 1.0 / perReplay);
      }
    }
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "replay_bench: %s\n", e.what());
    return 1;
  }
}
