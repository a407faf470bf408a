#pragma once
// A climb played by the play-test's careful player (bench/playtest/careful_player.h), which jumps
// towards the next platform as soon as its path is clear. Benchmarks use it so that they measure
// a real climb, with the platforms, enemies and views a player's run makes, not a climber
// standing on the ground.
#include <cstdint>
#include <memory>
#include <string>

#include "playtest/step_clock.h"
#include "platform/base/vector2.h"

namespace sky {
class Engine;
class SceneObject;
class Simulator;
class TAPlayerController;
namespace playtest {
class Player;
}
}  // namespace sky

namespace sky::bench {

class ClimbingRun {
 public:
  struct Options {
    std::string scene = "EndLess";
    uint64_t seed = 1;
    // Nothing ends the run: small enemies pass through the climber and every big eagle finds a
    // carrot to take instead of it, so a run reaches any minute while enemies still fly.
    bool untouchable = true;
    bool keepReplays = false;
  };
  explicit ClimbingRun(Options options);
  ~ClimbingRun();

  // One frame of the run: the player's gesture (if it makes one), then the engine's frame.
  // Returns the processor seconds the engine's frame itself took.
  double Frame();
  Engine& GetEngine();
  Simulator& GetSimulator() { return *sim_; }
  const TAPlayerController& Climber() const { return *controller_; }
  // Landings higher than any before.
  int Landings() const { return landings_; }
  float Height() const;
  // Objects active in the scene now: what a frame has to run, step and draw.
  int ActiveObjects();
  bool Ended() const;

  static constexpr float kFrame = 1.0f / 60.0f;

 private:
  void Decide();
  void KeepUntouchable();

  Options options_;
  std::unique_ptr<Simulator> sim_;
  SceneObject* climber_ = nullptr;
  TAPlayerController* controller_ = nullptr;
  std::unique_ptr<playtest::Player> player_;
  playtest::StepClock clock_;
  bool releaseNext_ = false;
  Vector2 release_{};
  int landings_ = 0;
  float record_ = 0.0f;
};

}  // namespace sky::bench
