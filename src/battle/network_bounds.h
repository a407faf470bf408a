#pragma once
#include <string>

#include "platform/base/vector2.h"

namespace sky {

// What this game itself can put on the network, so that whatever another device sends is
// refused or clamped to it before it reaches the physics: an opponent (or a broken build) that
// sends far positions would otherwise make the solver chase bodies at 1e38 for good.
class NetworkBounds {
 public:
  // The column between the side walls, from below the ground to far above any 30 s climb
  // (the quickest closed-loop climber of the battle bench ends at about 90); a higher final
  // height would only make the reveal's pan, at 13 units a second, last for minutes.
  static constexpr float kColumnHalfWidth = 3.0f;
  static constexpr float kLowest = -20.0f;
  static constexpr float kHighest = 500.0f;
  // Platforms stand in the lanes at whole heights, at most one per 0.2 s per device.
  static constexpr float kLaneX = 1.0f;
  static constexpr int kMostPlatformsFromOthers = 600;

  // A climber's place from the network, pulled into the column.
  static Vector2 ClampClimber(Vector2 at);
  // A platform the game could have made: in a lane, at a whole height inside the column.
  static bool IsPlatformPlace(Vector2 at);
  // A whole, non-negative count sent as a float (exact below 2^24); -1 when it is none.
  static int Count(float value);
};

}  // namespace sky
