/*
 * Gestures towards the next platform at fixed ticks; a late frame gives one gesture, not several.
 */
#include "playtest/blind_player.h"

namespace sky::playtest {

Gesture BlindPlayer::Decide(const Turn& turn) {
  if (turn.playTime < nextTick_) return Gesture::None;
  while (nextTick_ <= turn.playTime) nextTick_ += kEvery;
  return TowardsNext(turn);
}

}  // namespace sky::playtest
