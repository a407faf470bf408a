#pragma once
#include <optional>

#include "playtest/forecast.h"
#include "playtest/player.h"

namespace sky::playtest {

// Sees every enemy and foresees its flight and its own path. It jumps towards the next platform
// only when the whole jump, the landing and the view's rise after it are clear, and where it
// lands it can either stand for a while or get away again; otherwise it waits, unless an enemy
// is coming at it where it stands: then it takes the first clear escape (the jump on, a hop that
// comes down where it stands, a side jump, a drop-through). When no escape is clear at any
// moment before the enemy arrives, the position has no way through and is counted.
// It never jumps while the view is still coming down after a fall, never lets a side jump take
// it down more than one platform (the side walls ride with the view), and drops only through a
// platform that will hold it again below.
// A bold one waits only for the enemies that can end its run: it jumps through the others (which
// still send it away where it stands).
class CarefulPlayer : public Player {
 public:
  static constexpr float kMargin = 0.1f;       // world units kept between boxes
  static constexpr int kSettleFrames = 30;     // looked at past a landing: the view's rise
  static constexpr int kLookFrames = 120;      // the longest jump or fall followed
  static constexpr int kThreatFrames = 120;    // how far ahead it watches where it stands
  static constexpr int kWaitStep = 3;          // frames between the moments it tries
  static constexpr float kMostLost = 3.5f;     // a side jump may land at most a platform lower

  // With `describe`, each position without a way through is printed as it is met.
  explicit CarefulPlayer(bool describe = false, bool bold = false) : describe_(describe), bold_(bold) {}

  const char* Name() const override { return "careful"; }
  void Reset() override;
  Gesture Decide(const Turn& turn) override;
  int NoWayThrough() const override { return noWayThrough_; }

 private:
  // The path of `plan` is clear up to `after` frames past its landing, which is no lower than
  // `lowest`.
  bool Clear(const Forecast& f, const std::vector<Forecast::Move>& plan, int after,
             float lowest) const;
  // `move` is clear, and where it lands the climber can stand or has a clear way on.
  bool SafeToGo(const Forecast& f, Forecast::Move move, float lowest) const;
  Gesture Escape(const Forecast& f, const Turn& turn, int hitFrame);
  float Lowest(Gesture g, const Turn& turn) const;
  void Count(const Turn& turn, int hitFrame);

  bool describe_;
  bool bold_;
  int noWayThrough_ = 0;
  std::optional<Vector2> countedAt_;  // where the last position without a way through was
};

}  // namespace sky::playtest
