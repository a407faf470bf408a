/*
 * Checks on positions and counts received from the other device, either pulling them into range or
 * turning them down.
 */
#include "battle/network_bounds.h"

#include <algorithm>
#include <cmath>

namespace sky {

Vector2 NetworkBounds::ClampClimber(Vector2 at) {
  return {std::clamp(at.x, -kColumnHalfWidth, kColumnHalfWidth), std::clamp(at.y, kLowest, kHighest)};
}

bool NetworkBounds::IsPlatformPlace(Vector2 at) {
  return std::fabs(at.x) == kLaneX && at.y >= 0.0f && at.y <= kHighest && std::nearbyint(at.y) == at.y;
}

int NetworkBounds::Count(float value) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too. A value
  // of 3.5 gives -1, which never equals a climber's move count, so its report is dropped.
  if (!(value >= 0.0f && value < 16777216.0f) || std::nearbyint(value) != value) return -1;
  return static_cast<int>(value);
}

}  // namespace sky
