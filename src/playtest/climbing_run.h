#pragma once
// A climb played by the play-test's careful player (playtest/careful_player.h), which jumps
// towards the next platform as soon as its path is clear. Benchmarks use it so that they measure
// a real climb, with the platforms, enemies and views a player's run makes, not a climber
// standing on the ground; the screen gallery uses it for pictures of climbs at every height.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/sim_options.h"
#include "app/sim_parts.h"
#include "platform/base/vector2.h"

namespace sky {
class Engine;
class SceneObject;
class Simulator;
class TAPlayerController;
}  // namespace sky

namespace sky::playtest {

class Player;
class PlayerHand;

class ClimbingRun {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  struct Options {
    std::string scene = "EndLess";
    uint64_t seed = 1;
    // Nothing ends the run: small enemies pass through the climber and every big eagle finds a
    // carrot to take instead of it, so a run reaches any minute while enemies still fly.
    bool untouchable = true;
    // The careful player waits only for enemies that can end the run (with `untouchable`, none)
    // and the small ones' solid sensors are off, so that it climbs through the crowds high in
    // Endless.
    bool bold = false;
    // Above this height the climber once drops through the platform it stands on (0: never).
    float dropOnceAbove = 0.0f;
    bool keepReplays = false;
    float frame = kFrame;
    Vector2 screen{1080.0f, 1920.0f};
    int character = 1;  // the rabbit; 2 the squirrel
    std::vector<SimOptions::Pref> prefs;
    std::string scenesDir;  // empty: the project's
    std::string assetsDir;
  };
  // The run's simulator gets `parts` (the simulator program's own when none are given).
  explicit ClimbingRun(Options options);
  ClimbingRun(Options options, const SimParts& parts);
  ~ClimbingRun();

  // One frame of the run: the player's gesture (if it makes one), then the engine's frame.
  // Returns the processor seconds the engine's frame itself took.
  double Frame();
  Engine& GetEngine();
  Simulator& GetSimulator() { return *sim_; }
  const TAPlayerController& Climber() const;
  // Landings higher than any before.
  int Landings() const { return landings_; }
  float Height() const;
  // Objects active in the scene now: what a frame has to run, step and draw.
  int ActiveObjects();
  // Enemies in flight now, small and big: most of a frame's cost is theirs.
  int Enemies();
  bool Ended() const;

 private:
  void KeepUntouchable();

  Options options_;
  std::unique_ptr<Simulator> sim_;
  SceneObject* climber_ = nullptr;
  std::unique_ptr<Player> careful_;
  std::unique_ptr<Player> player_;  // the careful one, or one that drops once and plays it
  std::unique_ptr<PlayerHand> hand_;
  int landings_ = 0;
  float record_ = 0.0f;
};

}  // namespace sky::playtest
