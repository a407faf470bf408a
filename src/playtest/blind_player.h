#pragma once
#include "playtest/player.h"

namespace sky::playtest {

// Looks at nothing but the next platform: a gesture towards it every 0.75 s from the end of the
// countdown, whenever the climber stands at that moment.
class BlindPlayer : public Player {
 public:
  static constexpr double kEvery = 0.75;
  static constexpr double kFirst = 0.25;  // after the countdown

  const char* Name() const override { return "blind"; }
  void Reset() override { nextTick_ = kFirst; }
  Gesture Decide(const Turn& turn) override;

 private:
  double nextTick_ = kFirst;
};

}  // namespace sky::playtest
