#pragma once
// A player of the play-test: asked once a frame, while its climber stands and takes gestures,
// which gesture (if any) to make.
#include "playtest/gesture.h"
#include "platform/base/vector2.h"
#include "playtest/step_clock.h"

namespace sky {
class Engine;
class SceneObject;
}

namespace sky::playtest {

// What a player sees on its turn.
struct Turn {
  Engine& engine;
  SceneObject& climber;
  double playTime;          // seconds since the countdown ended
  StepClock clock;          // the engine's physics steps, as of the last frame
  float dt;
  const SceneObject* next;  // the lowest platform above the climber
  const SceneObject* underfoot;  // the platform it stands on; nullptr on the ground
};

// The gesture that takes a standing climber towards `next`: a straight jump in its own lane,
// a side jump to the other.
Gesture TowardsNext(const Turn& turn);

class Player {
 public:
  virtual ~Player() = default;
  virtual const char* Name() const = 0;
  // A new run starts.
  virtual void Reset() {}
  virtual Gesture Decide(const Turn& turn) = 0;
  // Positions met in the current run from which no gesture at any moment was clear.
  virtual int NoWayThrough() const { return 0; }
};

}  // namespace sky::playtest
