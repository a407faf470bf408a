#pragma once
#include "playtest/player.h"

namespace sky::playtest {

// Plays as another player, except that the first time it stands on a platform it can drop
// through above `height`, it drops: a fall that brings the view down at a height of choice.
class DroppingPlayer : public Player {
 public:
  DroppingPlayer(Player& player, float height) : player_(player), height_(height) {}

  const char* Name() const override { return player_.Name(); }
  void Reset() override;
  Gesture Decide(const Turn& turn) override;
  int NoWayThrough() const override { return player_.NoWayThrough(); }

 private:
  Player& player_;
  float height_;
  bool dropped_ = false;
};

}  // namespace sky::playtest
