/*
 * Passes turns on to another player, but once per run answers with a drop itself, without asking
 * that player.
 */
#include "playtest/dropping_player.h"

#include "climb/ta_player_controller.h"
#include "platform/scene/scene_object.h"
#include "shell/names.h"

namespace sky::playtest {

void DroppingPlayer::Reset() {
  dropped_ = false;
  player_.Reset();
}

Gesture DroppingPlayer::Decide(const Turn& turn) {
  const float y = turn.climber.Position().y;
  // Only a "Scaffold" platform lets the climber through.
  if (!dropped_ && y > height_ && y > TAPlayerController::kDropMinY && turn.underfoot &&
      turn.underfoot->CompareTag(names::kScaffoldTag)) {
    // Stays set until Reset, so later platforms above the height are left to the wrapped player.
    dropped_ = true;
    return Gesture::Down;
  }
  return player_.Decide(turn);
}

}  // namespace sky::playtest
