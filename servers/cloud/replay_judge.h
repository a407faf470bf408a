#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/replay/replay.h"

namespace sky::cloud {

// What playing a posted run again showed: the score it ended with, or why it cannot count.
struct ReplayVerdict {
  bool verified = false;
  int32_t score = 0;
  std::string reason;  // empty when verified
};

// Plays a posted run again with the game's own code, headless, and says whether it ends with
// the score it claims. Called from several workers at once.
class ReplayJudge {
 public:
  virtual ~ReplayJudge() = default;
  // Stops with a refusal once `deadline` has passed.
  virtual ReplayVerdict Judge(const Replay& replay, std::chrono::steady_clock::time_point deadline) = 0;
};

}  // namespace sky::cloud
