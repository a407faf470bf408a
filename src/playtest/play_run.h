#pragma once
// One headless climb played by a player: Time Attack to its time limit, Endless to its end or to
// a cap, then the finish sweep to the result panel, with what the run showed.
#include <cstdint>
#include <string>

namespace sky::playtest {

class Player;

struct RunResult {
  int score = 0;              // the result panel's score
  int climbed = 0;            // the platforms below the climber when the run ended
  bool hitAfterEnd = false;   // a small enemy hit the climber during the finish
  double survival = 0.0;      // seconds from the end of the countdown to the end of the run
  bool knockedOut = false;    // ended by an enemy (a hit or a grab), not by the clock or the cap
  bool smallHitStanding = false;  // a small enemy reached the climber while it stood
  bool bigHitStanding = false;    // a big enemy grabbed it while it stood
  int noWayThrough = 0;
  // The result against the run: the platforms below where the climber last stood (before any
  // hit or grab), how often the mode's stored best changed, and the score a while after the
  // result panel appeared.
  int stood = 0;
  int bestChanges = 0;
  int scoreLater = 0;
  // The shown score is the height stood at, did not move after the result, and a new best was
  // stored exactly once (the run starts from a fresh store, so any score above 0 is one).
  bool Agrees() const { return score == stood && scoreLater == score && bestChanges == (score > 0 ? 1 : 0); }
};

class PlayRun {
 public:
  static constexpr double kCountdown = 3.0;
  static constexpr double kSweepLimit = 120.0;  // the finish sweep is given at most this long
  static constexpr double kGrace = 2.0;  // a run that ends itself has ended this long after its length
  static constexpr double kAfterResult = 2.0;  // the result is watched this long for changes

  // A run lasts `length` seconds of play: Time Attack's clock ends it there itself
  // (`endsItself`); an Endless run still going then is ended by the program.
  PlayRun(std::string scene, uint64_t seed, double length, bool endsItself, double fps);
  RunResult Play(Player& player);

 private:
  std::string scene_;
  uint64_t seed_;
  double length_;
  bool endsItself_;
  double fps_;
};

}  // namespace sky::playtest
