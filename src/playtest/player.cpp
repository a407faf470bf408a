/*
 * Chooses a gesture by sideways distance: over one unit means a side jump, otherwise a tap.
 */
#include "playtest/player.h"

#include "platform/scene/scene_object.h"

namespace sky::playtest {

Gesture TowardsNext(const Turn& turn) {
  if (!turn.next) return Gesture::Tap;
  const float dx = turn.next->Position().x - turn.climber.Position().x;
  return dx > 1.0f ? Gesture::Right : dx < -1.0f ? Gesture::Left : Gesture::Tap;
}

}  // namespace sky::playtest
