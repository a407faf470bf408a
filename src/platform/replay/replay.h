#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/vector2.h"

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

// Everything a climb needs to be played again the same, bit for bit: the build that made it,
// where it starts, the values it reads from outside the scene, and every frame.
struct Replay {
  std::string build;
  std::string scene;
  uint64_t seed = 0;
  int32_t charactorNum = 1;
  bool hasCarrot = false;
  int32_t score = 0;  // what the run ended with, as the game counted it
  std::vector<ReplayFrame> frames;
  bool operator==(const Replay&) const = default;

  double Seconds() const;
};

}  // namespace sky
