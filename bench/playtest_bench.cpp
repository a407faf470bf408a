// The play-test: Time Attack (seeds 1-20) and Endless (seeds 1-10, capped at 120 s) played
// headless by a blind player, who jumps towards the next platform every 0.75 s, and by a careful
// one, who foresees every enemy's flight and its own path and waits until the path is clear.
// It prints each player's median score and survival time, how often a climber was reached while
// it stood (small enemies must never do that), and how many positions the careful player found
// with no way through, then whether the climb meets its fairness goals. Every run is played at
// 30, 60 and 144 frames a second, and each is checked against its result: the shown score is
// the platforms below where the climber last stood, it does not move after the result panel
// appears, and the new best is stored once. The fairness figures are those at 60.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "climb/ta_timer.h"
#include "playtest/blind_player.h"
#include "playtest/careful_player.h"
#include "playtest/play_run.h"

namespace {

using sky::playtest::Player;
using sky::playtest::PlayRun;
using sky::playtest::RunResult;

struct Mode {
  const char* scene;
  int seeds;
  double length;    // seconds of play at the most
  bool endsItself;  // by the game's own clock
};
constexpr Mode kTimeAttack{"TimeAttack", 20, sky::TATimer::kTimeLimit, true};
constexpr Mode kEndLess{"EndLess", 10, 120.0, false};

struct Summary {
  int runs = 0;
  int knockedOut = 0;
  double medianScore = 0.0;
  double medianClimbed = 0.0;
  double medianSurvival = 0.0;
  int smallHitsStanding = 0;
  int bigHitsStanding = 0;
  int noWayThrough = 0;
  int hitsAfterEnd = 0;
  int disagree = 0;  // runs whose result is not the run's (RunResult::Agrees)
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

Summary Play(const Mode& mode, Player& player, int firstSeed, bool perRun, double fps) {
  Summary s;
  std::vector<double> scores, climbed, survivals;
  for (int seed = firstSeed; seed < firstSeed + mode.seeds; ++seed) {
    const RunResult r =
        PlayRun(mode.scene, static_cast<uint64_t>(seed), mode.length, mode.endsItself, fps).Play(player);
    ++s.runs;
    s.knockedOut += r.knockedOut;
    s.smallHitsStanding += r.smallHitStanding;
    s.bigHitsStanding += r.bigHitStanding;
    s.noWayThrough += r.noWayThrough;
    s.hitsAfterEnd += r.hitAfterEnd;
    s.disagree += !r.Agrees();
    scores.push_back(r.score);
    climbed.push_back(r.climbed);
    survivals.push_back(r.survival);
    if (!perRun) continue;
    std::printf("  %-10s %-8s %3.0f fps seed %2d  score %3d  climbed %3d  survived %6.2f s%s%s%s%s",
                mode.scene, player.Name(), fps, seed, r.score, r.climbed, r.survival,
                r.knockedOut ? "  knocked out" : "", r.hitAfterEnd ? "  hit after the end" : "",
                r.smallHitStanding ? "  SMALL ENEMY HIT A STANDING CLIMBER" : "",
                r.noWayThrough ? "  no way through" : "");
    if (!r.Agrees())
      std::printf("  RESULT DISAGREES: stood on %d, score %d later, best stored %d times", r.stood,
                  r.scoreLater, r.bestChanges);
    std::printf("\n");
  }
  s.medianScore = Median(scores);
  s.medianClimbed = Median(climbed);
  s.medianSurvival = Median(survivals);
  return s;
}

void Print(const Mode& mode, const char* name, const Summary& s) {
  std::printf("%-10s %-8s runs %2d  knocked out %2d  median score %5.1f (climbed %5.1f)  median "
              "survival %6.2f s  standing hits: small %d big %d  no way through %d  hit after the "
              "end %d\n",
              mode.scene, name, s.runs, s.knockedOut, s.medianScore, s.medianClimbed,
              s.medianSurvival, s.smallHitsStanding, s.bigHitsStanding, s.noWayThrough,
              s.hitsAfterEnd);
}

bool Goal(const char* what, bool met) {
  std::printf("  %-62s %s\n", what, met ? "met" : "NOT MET");
  return met;
}

constexpr double kFrameRates[] = {30.0, 60.0, 144.0};
constexpr double kTunedFps = 60.0;

// Plays every run at every frame rate, prints the figures at the tuned rate, the result check
// at each, and the goals.
int PlayAll(int firstSeed, bool perRun) {
  sky::playtest::BlindPlayer blind;
  sky::playtest::CarefulPlayer careful(perRun);
  Summary taBlind, taCareful, elBlind, elCareful;
  int disagreeing = 0;
  std::vector<std::string> checks;
  for (const double fps : kFrameRates) {
    const Summary b = Play(kTimeAttack, blind, firstSeed, perRun, fps);
    const Summary c = Play(kTimeAttack, careful, firstSeed, perRun, fps);
    const Summary eb = Play(kEndLess, blind, firstSeed, perRun, fps);
    const Summary ec = Play(kEndLess, careful, firstSeed, perRun, fps);
    char line[160];
    for (const auto& [mode, name, s] : {std::tuple{&kTimeAttack, blind.Name(), &b},
                                        std::tuple{&kTimeAttack, careful.Name(), &c},
                                        std::tuple{&kEndLess, blind.Name(), &eb},
                                        std::tuple{&kEndLess, careful.Name(), &ec}}) {
      std::snprintf(line, sizeof line, "result check %-10s %-8s %3.0f fps: %d of %d runs disagree",
                    mode->scene, name, fps, s->disagree, s->runs);
      checks.emplace_back(line);
      disagreeing += s->disagree;
    }
    if (fps == kTunedFps) {
      taBlind = b;
      taCareful = c;
      elBlind = eb;
      elCareful = ec;
    }
  }
  std::printf("at %.0f frames a second:\n", kTunedFps);
  Print(kTimeAttack, blind.Name(), taBlind);
  Print(kTimeAttack, careful.Name(), taCareful);
  Print(kEndLess, blind.Name(), elBlind);
  Print(kEndLess, careful.Name(), elCareful);
  for (const std::string& line : checks) std::printf("%s\n", line.c_str());

  std::printf("goals:\n");
  bool all = true;
  all &= Goal("every result is its run's, at 30, 60 and 144 fps", disagreeing == 0);
  all &= Goal("careful: median Time Attack score at least 20", taCareful.medianScore >= 20.0);
  all &= Goal("careful: median Endless survival at least 60 s", elCareful.medianSurvival >= 60.0);
  all &= Goal("blind: knocked out in at least 18 of 20 Time Attack runs", taBlind.knockedOut >= 18);
  all &= Goal("blind: median Time Attack score at most half the careful one's",
              taBlind.medianScore <= taCareful.medianScore / 2.0);
  all &= Goal("no small enemy reaches a standing climber",
              taBlind.smallHitsStanding + taCareful.smallHitsStanding + elBlind.smallHitsStanding +
                      elCareful.smallHitsStanding == 0);
  all &= Goal("no position without a way through", taCareful.noWayThrough + elCareful.noWayThrough == 0);
  std::printf("all goals %s\n", all ? "met" : "NOT MET");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool perRun = false;
  int firstSeed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs") {
      perRun = true;
    } else if (arg == "--first-seed" && i + 1 < argc) {
      // Other seeds than the tuned ones, to see that a tuning holds beyond them.
      const std::string value = argv[++i];
      size_t used = 0;
      try {
        firstSeed = std::stoi(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != value.size() || firstSeed < 1 || firstSeed > 1000000) {
        std::fprintf(stderr, "playtest: --first-seed wants a whole number from 1 to 1000000, not %s\n",
                     value.c_str());
        return 2;
      }
    } else if (arg.rfind("--benchmark_", 0) != 0) {
      // `./skyhop bench` hands every bench the benchmark options; nothing else is known here.
      std::fprintf(stderr, "playtest: unknown option %s (known: --runs, --first-seed N)\n", argv[i]);
      return 2;
    }
  }
  try {
    return PlayAll(firstSeed, perRun);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "playtest: %s\n", e.what());
    return 1;
  }
}

