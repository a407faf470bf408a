/*
 * Foretells where a plan of gestures takes the climber and whether an enemy hits it on the way.
 * The constructor takes a snapshot of the view, climber, supports and enemies. Follow plays it
 * forward on its own copies in a fixed order: the frame's physics steps with their hit tests, then
 * the view, the gesture and the enemies' flight. Since Follow leaves the snapshot alone, one
 * Forecast can try many plans from the same moment, but a new moment needs a new Forecast.
 */
#include "playtest/forecast.h"

#include <cmath>

#include "climb/big_eagle_controller.h"
#include "climb/eagle_controller.h"
#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/base/math_util.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky::playtest {

namespace {

constexpr float kStep = Engine::kFixedStep;
// Box2D's polygon skins keep a resting box this far above the box it rests on.
constexpr float kRestGap = 0.015f;

// Needs an object with a Box. The offset keeps the sign of the scale, so it swaps sides on a
// flipped object, while the half sizes are made positive for the overlap tests.
Rect WorldBox(const SceneObject& o) {
  const Vector2 scale = o.Scale();
  const Vector2 offset{o.GetPart<Box>()->Offset().x * scale.x, o.GetPart<Box>()->Offset().y * scale.y};
  return {o.Position() + offset,
          {std::fabs(o.GetPart<Box>()->Size().x * scale.x) * 0.5f, std::fabs(o.GetPart<Box>()->Size().y * scale.y) * 0.5f}};
}

float Top(const Rect& r) { return r.centre.y + r.half.y; }

}  // namespace

// The margin widens the reach on both axes: with half widths of 0.5 each and a margin of 0.1,
// centres 1.05 apart overlap and 1.2 apart do not.
bool Rect::Overlaps(const Rect& o, float margin) const {
  return std::fabs(centre.x - o.centre.x) < half.x + o.half.x + margin &&
         std::fabs(centre.y - o.centre.y) < half.y + o.half.y + margin;
}

Forecast::Forecast(Engine& engine, SceneObject& climber, StepClock clock, float dt, Enemies which)
    : dt_(dt), clock_(clock) {
  const SceneObject* camera = engine.FindWithTag(names::kMainCameraTag);
  const auto* view = camera->GetComponent<TACameraController>();
  cameraPos_ = view->CameraPos();
  high_ = view->High();
  viewStopped_ = view->IsReady();
  const float viewY = camera->Position().y;
  const bool carrot = engine.GetPrefs().GetBool(keys::kHasCarrot, false);
  const bool all = which == Enemies::All;

  const Rect wall = WorldBox(*engine.Find("Right Edge"));
  climberOffset_ = climber.GetPart<Box>()->Offset();
  climberHalf_ = climber.GetPart<Box>()->Size() * 0.5f;
  // The furthest the climber's position may go from x = 0, used for both sides. A wall centred at
  // 3 with half width 0.5 and a climber of half width 0.3 give 2.2.
  wallX_ = wall.centre.x - wall.half.x - climberHalf_.x;
  climber_.pos = climber.Position();
  climber_.velocity = climber.GetPart<Body>()->Velocity();
  climber_.airborne = !climber.GetComponent<TAPlayerController>()->IsGrounded();
  // A trigger box marks a climber that is dropping through a platform.
  climber_.passThrough = climber.GetPart<Box>()->IsTrigger();

  for (SceneObject* o : engine.AllObjects()) {
    if (o->IsTemplate() || !o->ActiveInHierarchy() || !o->GetPart<Box>() || !o->GetPart<Box>()->Enabled()) continue;
    // Supports are stored once in world coordinates and stay put throughout the forecast.
    if (o->CompareTag(names::kScaffoldTag) || o->CompareTag(names::kScoreTag) ||
        o->Name() == "Ground") {
      supports_.push_back(WorldBox(*o));
      continue;
    }
    const Rect r = WorldBox(*o);
    if (o->GetComponent<EagleController>()) {
      // When only run-ending enemies matter, a small one counts as long as it has the mob tag.
      if (!all && !o->CompareTag(names::kMobTag)) continue;
      const bool right = o->GetPart<Sprite>() && o->GetPart<Sprite>()->FlipX();
      // This enemy flies in its parent's space, and the parent is taken to ride with the view. The
      // anchor is therefore kept relative to the view: a parent at y 12 under a view at 10 gives
      // 2, so a view at 13 puts it at 15.
      Enemy e{o->LocalPosition(), o->Parent()->Position() - Vector2{0.0f, viewY}, true,
              right ? EagleController::kSpeed : -EagleController::kSpeed,
              right ? EagleController::kLimit : -EagleController::kLimit,
              r.centre - o->Position(), r.half};
      enemies_.push_back(e);
    } else if (const auto* big = o->GetComponent<BigEagleController>()) {
      // A big eagle that already holds something is no threat here, and a held carrot removes the
      // others from a run-ending forecast.
      if (big->CatchedPlayer() || big->CatchedCarrot() || (!all && carrot)) continue;
      const bool right = o->LocalScale().x > 0.0f;
      Enemy e{o->LocalPosition(), {}, false,
              right ? BigEagleController::kSpeed : -BigEagleController::kSpeed,
              right ? BigEagleController::kLimit : -BigEagleController::kLimit,
              r.centre - o->Position(), r.half};
      enemies_.push_back(e);
    }
  }
  // The support under a standing climber: the one its box rests on.
  const Rect feet = ClimberRect(climber_);
  for (size_t i = 0; i < supports_.size(); ++i) {
    const Rect& s = supports_[i];
    // The tolerance of 0.05 has to exceed kRestGap, or a resting climber would seem to stand on
    // nothing.
    if (std::fabs(feet.centre.x - s.centre.x) < feet.half.x + s.half.x &&
        std::fabs(feet.centre.y - feet.half.y - Top(s)) < 0.05f)
      standingOn_ = static_cast<int>(i);
  }
  // With no support at its feet this is -1, and the next airborne step ends the drop-through.
  if (climber_.passThrough) climber_.leaving = standingOn_;
}

Rect Forecast::EnemyRect(const Enemy& e, float viewY) const {
  const Vector2 at = e.ridesView ? e.local + e.anchor + Vector2{0.0f, viewY} : e.local;
  return {at + e.boxOffset, e.half};
}

Rect Forecast::ClimberRect(const Climber& c) const { return {c.pos + climberOffset_, climberHalf_}; }

// Moves an airborne climber by one physics step and returns the index of the support it lands on,
// or -1. Velocity changes before position, as in Box2D's own integration; the other order would
// drift from the real path.
int Forecast::Step(Climber& c) const {
  if (!c.airborne) return -1;
  const float bottomBefore = ClimberRect(c).centre.y - climberHalf_.y;
  c.velocity.y += TAPlayerController::kGravity * kStep;
  c.pos += c.velocity * kStep;
  if (std::fabs(c.pos.x) > wallX_) {
    c.pos.x = std::copysign(wallX_, c.pos.x);
    c.velocity.x = 0.0f;
  }
  const Rect box = ClimberRect(c);
  if (c.passThrough) {
    // While the box still touches the platform it is leaving, no landing is looked for; otherwise
    // it would be caught again at once.
    if (c.leaving >= 0 && box.Overlaps(supports_[static_cast<size_t>(c.leaving)], 0.0f)) return -1;
    c.passThrough = false;
  }
  // A rising climber passes up through platforms and can land only once it stops rising.
  if (c.velocity.y > 0.0f) return -1;
  const float bottom = box.centre.y - box.half.y;
  for (size_t i = 0; i < supports_.size(); ++i) {
    const Rect& s = supports_[i];
    if (std::fabs(box.centre.x - s.centre.x) >= box.half.x + s.half.x) continue;
    // The box's bottom must cross the top within this step. For a top at 5, going from 5.1 to 4.95
    // lands, but starting at 4.9 does not, as the climber is already below.
    if (bottomBefore + 1e-4f < Top(s) || bottom > Top(s) + kRestGap) continue;
    // Converts back from the box to the object's position: top 5, half height 0.4 and offset 0.1
    // give 5.315.
    c.pos.y = Top(s) + kRestGap + climberHalf_.y - climberOffset_.y;
    c.velocity = {};
    c.airborne = false;
    return static_cast<int>(i);
  }
  return -1;
}

void Forecast::FollowView(float& cameraPos, float high) const {
  if (viewStopped_) return;
  // The second test sees the first one's result, so a rise that overshoots is undone in the same
  // frame. With a goal of 10, a view at 9.95 and a step of 0.1, it goes to 10.05 and back to 9.95.
  if (high > cameraPos + TACameraController::kViewOffset)
    cameraPos += TACameraController::kFollowSpeed * dt_;
  if (high < cameraPos + TACameraController::kViewOffset)
    cameraPos -= TACameraController::kFollowSpeed * dt_;
}

// Makes the plan's moves in turn, each after its wait on the ground. It ends at the first hit,
// `after` frames past the last landing, or after `frames` frames, whichever comes first.
Forecast::Path Forecast::Follow(const std::vector<Move>& plan, int after, int frames,
                                float margin) const {
  Path path;
  Climber c = climber_;
  std::vector<Enemy> enemies = enemies_;
  std::vector<bool> flying(enemies.size(), true);
  float cameraPos = cameraPos_;
  float high = high_;
  StepClock clock = clock_;
  int standingOn = standingOn_;
  size_t move = 0;  // the next move of the plan
  int waitFrom = 0;  // the frame the climber came to stand in, the wait counted from there
  // A plan of None never reports a landing, so it is watched for all `frames` unless a hit ends
  // it.
  bool done = plan.empty() || plan.front().gesture == Gesture::None;

  for (int frame = 1; frame <= frames; ++frame) {
    const float viewY = cameraPos + TACameraController::kViewOffset;
    for (int steps = clock.Advance(dt_); steps > 0; --steps) {
      const int landedOn = Step(c);
      if (landedOn >= 0) {
        standingOn = landedOn;
        waitFrom = frame;
        // The view's goal changes only on landing, up or down, and not during a jump.
        high = RoundHalfEven(c.pos.y + TACameraController::kTargetOffset);
        // Landings between moves do not count as the plan's end; the last gesture must have been
        // taken.
        if (move == plan.size()) {
          done = true;
          path.landed = true;
          path.landY = c.pos.y;
          path.landFrame = frame;
        }
      }
      const Rect box = ClimberRect(c);
      for (size_t i = 0; i < enemies.size(); ++i) {
        if (flying[i] && box.Overlaps(EnemyRect(enemies[i], viewY), margin)) {
          path.hitFrame = frame;
          return path;
        }
      }
    }
    // Returning only now lets hits in the frames after the landing still be found.
    if (done && path.landed && frame >= path.landFrame + after) return path;
    // Update: the view follows, the climber takes a released gesture, the enemies fly on. A
    // gesture is pressed `wait` frames after the climber stands and released in the next.
    FollowView(cameraPos, high);
    // With no wait a climber standing from the start goes in frame 2; one that lands in frame 40
    // with a wait of 3 goes in frame 45. Physics for that frame has already run, so the move shows
    // from the next.
    if (!done && move < plan.size() && !c.airborne && frame == waitFrom + plan[move].wait + 2) {
      const Gesture g = plan[move++].gesture;
      if (g == Gesture::Down) {
        c.passThrough = true;
        c.leaving = standingOn;
      } else {
        c.velocity = {SideSpeedOf(g), TAPlayerController::kJumpForce};
      }
      c.airborne = true;
    }
    for (size_t i = 0; i < enemies.size(); ++i) {
      Enemy& e = enemies[i];
      if (!flying[i]) continue;
      // Once at its limit an enemy is dropped from the hit tests for the rest of the forecast.
      const bool shortOfEnd = e.velocityX > 0.0f ? e.local.x < e.limitX : e.local.x > e.limitX;
      if (shortOfEnd) e.local.x += e.velocityX * dt_;
      else flying[i] = false;
    }
  }
  return path;
}

}  // namespace sky::playtest
