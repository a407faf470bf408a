#pragma once
// The engine's time owed to physics, kept frame by frame by the engine's own rule: a frame adds
// its time, and each whole fixed step owed (at most 25 a frame) is one physics step.
#include "platform/scene/engine.h"

namespace sky::playtest {

class StepClock {
 public:
  // The steps the next frame of `dt` seconds runs.
  int Advance(float dt) {
    constexpr double kStep = static_cast<double>(Engine::kFixedStep);
    debt_ += static_cast<double>(dt);
    int steps = 0;
    while (debt_ + kEpsilon >= kStep && steps < kMaxSteps) {
      debt_ -= kStep;
      ++steps;
    }
    if (steps == kMaxSteps) debt_ = 0.0;
    return steps;
  }

 private:
  static constexpr double kEpsilon = 1e-9;
  static constexpr int kMaxSteps = 25;
  double debt_ = 0.0;
};

}  // namespace sky::playtest
