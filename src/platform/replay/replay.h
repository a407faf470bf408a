#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

// One pointer event fed to the engine between two frames, as the window or a script fed it.
struct ReplayEvent {
  enum class Kind : uint8_t { Press = 0, Move = 1, Release = 2 };
  Kind kind = Kind::Press;
  Vector2 position;  // screen pixels, origin bottom left
  bool operator==(const ReplayEvent&) const = default;
};

// The pointer events fed before a frame, and the frame's time.
struct ReplayFrame {
  float dt = 0.0f;
  std::vector<ReplayEvent> events;
  bool operator==(const ReplayFrame&) const = default;
};

// The engine's clock and sources as the climb's scene began to load: a climb reached through the
// menu starts with whatever the menu left, and a replay must start from the same.
struct ReplayStart {
  double time = 0.0;
  int64_t frame = 0;
  double physicsDebt = 0.0;
  uint64_t random = 1;  // the run's random source's state
  int32_t nextObjectId = 1;
  bool operator==(const ReplayStart&) const = default;
};

// Everything a climb needs to be played again the same, bit for bit: the build that made it,
// where it starts, the values it reads from outside the scene, and every frame.
struct Replay {
  std::string build;
  std::string scene;
  uint64_t seed = 0;
  // The values the game keeps across scenes (Engine::Shared) as the scene began to load: the
  // selected climber ("charactorNum") among them.
  std::map<std::string, int32_t> shared;
  bool hasCarrot = false;
  int32_t bestScore = 0;  // the mode's stored best, which decides the new-record mark
  ReplayStart start;
  int32_t score = 0;  // what the run ended with, as the game counted it
  // The data store's ticket for a run it dealt (its seed and start); empty for a run the game
  // started on its own, which no store ranks.
  std::string ticket;
  std::vector<ReplayFrame> frames;
  bool operator==(const Replay&) const = default;

  double Seconds() const;
};

}  // namespace sky
