#include "playtest/careful_player.h"

#include <cstdio>
#include <vector>

#include "climb/big_eagle_controller.h"
#include "climb/eagle_controller.h"
#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "shell/names.h"

namespace sky::playtest {

namespace {

constexpr Gesture kEveryGesture[] = {Gesture::Tap, Gesture::Right, Gesture::Left, Gesture::Down};

}  // namespace

void CarefulPlayer::Reset() {
  noWayThrough_ = 0;
  countedAt_.reset();
}

bool CarefulPlayer::Clear(const Forecast& f, const std::vector<Forecast::Move>& plan, int after,
                          float lowest) const {
  const Forecast::Path p = f.Follow(plan, after, kLookFrames * static_cast<int>(plan.size()) + after,
                                    kMargin);
  return p.hitFrame < 0 && p.landed && p.landY >= lowest;
}

bool CarefulPlayer::SafeToGo(const Forecast& f, Forecast::Move move, float lowest) const {
  const Forecast::Path stay = f.Follow({move}, kThreatFrames, kLookFrames + kThreatFrames, kMargin);
  if (stay.landed && stay.hitFrame < 0) return stay.landY >= lowest;
  const Forecast::Path p = f.Follow({move}, kSettleFrames, kLookFrames + kSettleFrames, kMargin);
  if (!p.landed || p.hitFrame >= 0 || p.landY < lowest) return false;
  // Reached where it would land: some gesture takes it away again in time.
  for (int wait = 0; p.landFrame + wait + 2 < stay.hitFrame; wait += kWaitStep) {
    for (Gesture g : kEveryGesture)
      if (Clear(f, {move, {g, wait}}, kSettleFrames, p.landY - kMostLost)) return true;
  }
  return false;
}

float CarefulPlayer::Lowest(Gesture g, const Turn& turn) const {
  // A drop falls straight and lands wherever the lane holds it; a side jump must not carry the
  // climber down the column under the side walls.
  if (g == Gesture::Down) return -1e9f;
  return turn.climber.Position().y - kMostLost;
}

Gesture CarefulPlayer::Decide(const Turn& turn) {
  const Forecast f(turn.engine, turn.climber, turn.clock, turn.dt);
  const float y = turn.climber.Position().y;
  const Gesture towards = TowardsNext(turn);

  const auto* view =
      turn.engine.FindWithTag(names::kMainCameraTag)->GetComponent<TACameraController>();
  const bool viewComingDown =
      view->High() < view->CameraPos() + TACameraController::kViewOffset - 1e-3f;
  if (!viewComingDown && SafeToGo(f, {towards, 0}, y + 1.0f)) return towards;
  if (!viewComingDown && bold_) {
    // Through the enemies that cannot end the run; where the way on misses, any jump that lands
    // higher will do.
    const Forecast ending(turn.engine, turn.climber, turn.clock, turn.dt, Forecast::Enemies::RunEnding);
    for (Gesture g : {towards, Gesture::Tap, Gesture::Right, Gesture::Left})
      if (SafeToGo(ending, {g, 0}, y + 1.0f)) return g;
  }
  const Forecast::Path standing = f.Follow({{Gesture::None, 0}}, 0, kThreatFrames, kMargin);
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

  for (Gesture g : options)
    if (SafeToGo(f, {g, 0}, Lowest(g, turn))) return g;
  // The gesture starts two frames after the decision (press, then release).
  for (int wait = 0; wait + 2 < hitFrame; ++wait) {
    for (Gesture g : options)
      if (Clear(f, {{g, wait}}, kSettleFrames, Lowest(g, turn)))
        return wait == 0 ? g : Gesture::None;
  }
  Count(turn, hitFrame);
  return Gesture::None;
}

void CarefulPlayer::Count(const Turn& turn, int hitFrame) {
  // Once for each place the climber stands at.
  const Vector2 at = turn.climber.Position();
  if (countedAt_ && (*countedAt_ - at).Length() < 0.1f) return;
  ++noWayThrough_;
  countedAt_ = at;
  if (!describe_) return;
  std::printf("    no way through at %.2f s: climber at (%.2f, %.2f), view at %.2f, hit in %d frames; "
              "enemies:", turn.playTime, at.x, at.y,
              turn.engine.FindWithTag(names::kMainCameraTag)->Position().y, hitFrame);
  for (SceneObject* o : turn.engine.AllObjects()) {
    if (o->IsTemplate() || !o->ActiveInHierarchy()) continue;
    if (!o->GetComponent<EagleController>() && !o->GetComponent<BigEagleController>()) continue;
    std::printf(" %s (%.2f, %.2f)", o->Name().c_str(), o->Position().x, o->Position().y);
  }
  std::printf("\n");
}

}  // namespace sky::playtest
