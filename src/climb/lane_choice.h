#pragma once
#include <cstdint>

namespace sky {

// The lane of the next platform from a draw d in {0, 1} (1 = right lane, 0 = left lane), kept to
// at most three platforms in a row in one lane: a fourth draw for the same lane switches to the
// other lane and counts as the first platform of a run there. Updates the two run counters and
// returns the lane's x, +1 or -1.
inline int ChooseLane(int draw, int32_t& right, int32_t& left) {
  constexpr int32_t kMaxRun = 3;
  if (draw == 1) {
    right += 1;
    left = 0;
    if (right > kMaxRun) {
      right = 0;
      left = 1;
      return -1;
    }
    return 1;
  }
  left += 1;
  right = 0;
  if (left > kMaxRun) {
    left = 0;
    right = 1;
    return 1;
  }
  return -1;
}

}  // namespace sky
