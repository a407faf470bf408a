/*
 * Gives the signed sideways speed of a gesture, right positive, from the controller's own
 * constant.
 */
#include "playtest/gesture.h"

#include "climb/ta_player_controller.h"

namespace sky::playtest {

float SideSpeedOf(Gesture g) {
  switch (g) {
    case Gesture::Right: return TAPlayerController::kSideSpeed;
    case Gesture::Left: return -TAPlayerController::kSideSpeed;
    default: return 0.0f;
  }
}

}  // namespace sky::playtest
