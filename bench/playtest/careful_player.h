#pragma once
#include <optional>

#include "player.h"

namespace sky::playtest {

class Forecast;

// Sees every enemy and foresees its flight and its own path. It jumps towards the next platform
// only when the whole jump, the landing and the view's rise after it are clear; otherwise it
// waits, unless an enemy is coming at it where it stands: then it takes the first clear escape
// (the jump on, a hop that comes down where it stands, a drop-through). When no escape is clear
// at any moment before the enemy arrives, the position has no way through and is counted.
// It never jumps while the view is still coming down after a fall, and drops only through a
// platform that will hold it again below.
class CarefulPlayer : public Player {
 public:
  static constexpr float kMargin = 0.1f;       // world units kept between boxes
  static constexpr int kSettleFrames = 30;     // looked at past a landing: the view's rise
  static constexpr int kEscapeSettle = 15;
  static constexpr int kLookFrames = 120;      // the longest path followed
  static constexpr int kThreatFrames = 60;     // how far ahead it watches where it stands
  static constexpr float kMostLost = 3.5f;     // an escape may land at most a platform lower

  const char* Name() const override { return "careful"; }
  void Reset() override;
  Gesture Decide(const Turn& turn) override;
  int NoWayThrough() const override { return noWayThrough_; }

 private:
  bool ClearAhead(const Forecast& f, Gesture g, int wait, int settle, float lowest) const;
  Gesture Escape(const Forecast& f, const Turn& turn, int hitFrame);

  int noWayThrough_ = 0;
  std::optional<Vector2> countedAt_;  // where the last position without a way through was
};

}  // namespace sky::playtest
