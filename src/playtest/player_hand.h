#pragma once
// A play-test player's finger on one climber: before each frame it asks the player for a
// gesture while the climber stands and takes gestures, and makes it as a finger does (a press,
// then the release in the next frame). Any climber of the game: Time Attack, Endless, battle.
#include <memory>

#include "playtest/player.h"
#include "playtest/step_clock.h"
#include "platform/base/vector2.h"

namespace sky {
class Engine;
class SceneObject;
class TAPlayerController;
}  // namespace sky

namespace sky::playtest {

class PlayerHand {
 public:
  PlayerHand(Engine& engine, SceneObject& climber, Player& player);

  // Before a frame of `dt` seconds: the release of the last gesture, or a new one.
  void BeforeFrame(float dt);
  // After the frame: the physics steps the player's forecasts count.
  void AfterFrame(float dt) { clock_.Advance(dt); }

  SceneObject& Climber() { return climber_; }
  const TAPlayerController& Controller() const { return controller_; }

 private:
  Engine& engine_;
  SceneObject& climber_;
  TAPlayerController& controller_;
  Player& player_;
  StepClock clock_;
  bool releaseNext_ = false;
  Vector2 release_{};
};

}  // namespace sky::playtest
