#include <cstdio>
#include <cstdlib>
#include "careful_player.h"

#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include <vector>

#include "forecast.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "shell/names.h"

namespace sky::playtest {

void CarefulPlayer::Reset() {
  noWayThrough_ = 0;
  countedAt_.reset();
}

bool CarefulPlayer::ClearAhead(const Forecast& f, Gesture g, int wait, int settle,
                               float lowest) const {
  const Forecast::Path p = f.Follow(g, wait, settle, kLookFrames, kMargin);
  return p.hitFrame < 0 && p.landed && p.landY >= lowest;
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
  // The way on first, then any other gesture: a hop, a side jump against a wall or down to a
  // lower platform, a drop-through.
  const Gesture towards = TowardsNext(turn);
  std::vector<Gesture> options{towards};
  for (Gesture g : {Gesture::Tap, Gesture::Right, Gesture::Left})
    if (g != towards) options.push_back(g);
  // A drop-through ends on leaving a "Scaffold" platform; through any other it would not.
  if (turn.underfoot && turn.underfoot->CompareTag(names::kScaffoldTag) &&
      turn.climber.Position().y > TAPlayerController::kDropMinY)
    options.push_back(Gesture::Down);
  // A side jump may cost one platform, not a fall down the column under the side walls; a drop
  // falls straight and lands wherever the lane holds it.
  const float y = turn.climber.Position().y;
  // The gesture starts two frames after the decision (press, then release).
  for (int wait = 0; wait + 2 < hitFrame; ++wait) {
    for (Gesture g : options) {
      const float lowest = g == Gesture::Down ? -1e9f : y - kMostLost;
      if (ClearAhead(f, g, wait, kEscapeSettle, lowest)) return wait == 0 ? g : Gesture::None;
    }
  }
  // Counted once for each place the climber stands at.
  const Vector2 at = turn.climber.Position();
  if (!countedAt_ || (*countedAt_ - at).Length() > 0.1f) {
    ++noWayThrough_;
    countedAt_ = at;
    if (getenv("PTDEBUG")) {
      fprintf(stderr, "NOWAY t=%.2f climber=(%.2f,%.2f) view=%.2f hitFrame=%d under=%s\n", turn.playTime,
              at.x, at.y, turn.engine.FindWithTag(names::kMainCameraTag)->Position().y, hitFrame,
              turn.underfoot ? turn.underfoot->Tag().c_str() : "ground");
      for (SceneObject* o : turn.engine.AllObjects()) {
        if (o->IsTemplate() || !o->ActiveInHierarchy() || !o->box) continue;
        if (o->Name().find("Eagle") == std::string::npos && o->Name().find("Dragon") == std::string::npos) continue;
        fprintf(stderr, "   %s at (%.2f,%.2f) scale %.1f\n", o->Name().c_str(), o->Position().x, o->Position().y, o->LocalScale().x);
      }
    }
  }
  return Gesture::None;
}

}  // namespace sky::playtest
