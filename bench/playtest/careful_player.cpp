#include "careful_player.h"

#include "climb/ta_camera_controller.h"
#include "forecast.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "shell/names.h"

namespace sky::playtest {

void CarefulPlayer::Reset() {
  noWayThrough_ = 0;
  threatCountedUntil_ = -1.0;
}

bool CarefulPlayer::ClearAhead(const Forecast& f, Gesture g, int wait, int settle) const {
  const Forecast::Path p = f.Follow(g, wait, settle, kLookFrames, kMargin);
  return p.hitFrame < 0 && p.landed;
}

Gesture CarefulPlayer::Decide(const Turn& turn) {
  const Forecast f(turn.engine, turn.climber, turn.physicsDebt, turn.dt);
  const float y = turn.climber.Position().y;
  const Gesture towards = TowardsNext(turn);

  const auto* view = turn.engine.FindWithTag(names::kMainCameraTag)->GetComponent<TACameraController>();
  const bool viewComingDown = view->High() < view->CameraPos() + TACameraController::kViewOffset - 1e-3f;
  if (!viewComingDown) {
    const Forecast::Path p = f.Follow(towards, 0, kSettleFrames, kLookFrames, kMargin);
    if (p.hitFrame < 0 && p.landed && p.landY > y + 1.0f) return towards;
  }
  const Forecast::Path standing = f.Follow(Gesture::None, 0, 0, kThreatFrames, kMargin);
  if (standing.hitFrame < 0) return Gesture::None;
  return Escape(f, turn, standing.hitFrame);
}

Gesture CarefulPlayer::Escape(const Forecast& f, const Turn& turn, int hitFrame) {
  const float y = turn.climber.Position().y;
  const Gesture towards = TowardsNext(turn);
  Gesture options[3] = {towards, Gesture::None, Gesture::None};
  int count = 1;
  if (towards != Gesture::Tap) options[count++] = Gesture::Tap;  // up and back down here
  // A drop-through ends on leaving a "Scaffold" platform; through any other it would not.
  if (turn.underfoot && turn.underfoot->CompareTag(names::kScaffoldTag) && y > 2.0f)
    options[count++] = Gesture::Down;
  // The gesture starts two frames after the decision (press, then release).
  for (int wait = 0; wait + 2 < hitFrame; ++wait) {
    for (int i = 0; i < count; ++i) {
      if (ClearAhead(f, options[i], wait, kEscapeSettle))
        return wait == 0 ? options[i] : Gesture::None;
    }
  }
  if (turn.playTime > threatCountedUntil_) {
    ++noWayThrough_;
    threatCountedUntil_ = turn.playTime + hitFrame * turn.dt;
  }
  return Gesture::None;
}

}  // namespace sky::playtest
