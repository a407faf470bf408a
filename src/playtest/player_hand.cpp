/*
 * Drives one climber on behalf of a player, one gesture at a time. BeforeFrame first finishes a
 * pending gesture; otherwise, if the climber can take one, it finds the platforms around it, asks
 * the player and presses. AfterFrame must follow each engine frame, because the step clock copied
 * into every turn counts only what it is fed.
 */
#include "playtest/player_hand.h"

#include <cmath>
#include <stdexcept>

#include "climb/ta_player_controller.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "shell/names.h"

namespace sky::playtest {

namespace {

// Gestures are in the pixels of a 1080x1920 screen, whatever the window.
constexpr Vector2 kPressAt{540.0f, 900.0f};
constexpr float kSwipe = 200.0f;  // pixels, well past the gesture thresholds

bool IsPlatform(const SceneObject& o) {
  return !o.IsTemplate() && o.ActiveInHierarchy() &&
         (o.CompareTag(names::kScaffoldTag) || o.CompareTag(names::kScoreTag));
}

Vector2 SwipeOf(Gesture g) {
  switch (g) {
    case Gesture::Right: return {kSwipe, 0.0f};
    case Gesture::Left: return {-kSwipe, 0.0f};
    case Gesture::Down: return {0.0f, -kSwipe};
    default: return {};
  }
}

// Runs in the constructor's initialiser list, so a hand never exists without a controller.
TAPlayerController& ControllerOf(SceneObject& climber) {
  auto* controller = climber.GetComponent<TAPlayerController>();
  if (!controller) throw std::invalid_argument("'" + climber.Name() + "' is no climber");
  return *controller;
}

}  // namespace

PlayerHand::PlayerHand(Engine& engine, SceneObject& climber, Player& player)
    : engine_(engine), climber_(climber), controller_(ControllerOf(climber)), player_(player) {}

void PlayerHand::BeforeFrame(float dt) {
  Input& input = engine_.GetInput();
  // The release takes the whole frame: no new decision is made until the press has been let go.
  if (releaseNext_) {
    input.Release(release_);
    releaseNext_ = false;
    return;
  }
  if (!controller_.IsReady() || controller_.IsPaused() || controller_.IsGameOver() || !controller_.IsGrounded())
    return;
  const Vector2 at = climber_.Position();
  const SceneObject* next = nullptr;
  const SceneObject* underfoot = nullptr;
  // Platforms the climber has passed carry the sensor's tag.
  for (const char* tag : {names::kScaffoldTag, names::kScoreTag}) {
    for (SceneObject* p : engine_.FindAllWithTag(tag)) {
      if (!IsPlatform(*p)) continue;
      const Vector2 pos = p->Position();
      // With the climber at height 10, a platform at 10.4 is ignored, and of two at 11 and 13 the
      // lower becomes next.
      if (pos.y > at.y + 0.5f && (!next || pos.y < next->Position().y)) next = p;
      // Underfoot means less than one unit aside and less than 0.8 below the climber's position.
      if (std::fabs(pos.x - at.x) < 1.0f && at.y - pos.y > 0.0f && at.y - pos.y < 0.8f) underfoot = p;
    }
  }
  const Turn turn{engine_, climber_, engine_.Time(), clock_, dt, next, underfoot};
  const Gesture g = player_.Decide(turn);
  if (g == Gesture::None) return;
  input.Press(kPressAt);
  release_ = kPressAt + SwipeOf(g);
  releaseNext_ = true;
}

}  // namespace sky::playtest
