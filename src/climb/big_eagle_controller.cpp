#include "climb/big_eagle_controller.h"

#include "climb/eagle_march.h"
#include "climb/step_along.h"
#include "climb/ta_player_controller.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

void BigEagleController::Start() {
  bigEaglePos = Object().LocalPosition();
  isMulti = ActiveSceneName() == names::kMultiScene;
}

void BigEagleController::Update() {
  MoveEagle();
  Escape();
  CatchCarrot();
}

void BigEagleController::MoveEagle() {
  if (catchedPlayer) return;
  const float scaleX = Object().LocalScale().x;
  if (scaleX == 0.0f) return;
  const float dir = scaleX > 0.0f ? 1.0f : -1.0f;
  if (StepAlong(Object(), bigEaglePos, {dir * speed, 0.0f}, dir * kLimit, MoveSpace::Local,
                DeltaTime()))
    return;
  // Flown past the side: done for good, unless it carries the carrot off, which is the scene's.
  if (catchedCarrot) Object().SetActive(false);
  else Destroy(Object());
}

void BigEagleController::Escape() {
  if (!catchedPlayer || bigEaglePos.y >= limitHigh) return;
  bigEaglePos.y += DeltaTime() * kRiseSpeed;
  Object().SetPosition(bigEaglePos);
}

void BigEagleController::CatchCarrot() {
  if (!catchedCarrot) return;
  if (bigEaglePos.y >= limitHigh) {
    Object().SetActive(false);  // and with it the carrot, now its child
    return;
  }
  bigEaglePos.y += DeltaTime() * kRiseSpeed;
  Object().SetPosition(bigEaglePos);
}

void BigEagleController::OnTriggerEnter(SceneObject& other) {
  if (isMulti) {
    if (other.CompareTag(names::kPlayerTag) || other.CompareTag(names::kOtherPlayerTag)) TurnAway();
    return;
  }
  hasCarrot = GetPrefs().GetBool(keys::kHasCarrot, false);
  if (catchedPlayer || !other.CompareTag(names::kPlayerTag)) return;
  // A climber whose run is over is flown past: neither it nor its carrot is taken any more.
  if (auto* climber = other.GetComponent<TAPlayerController>(); climber && climber->IsGameOver()) return;
  if (hasCarrot) GrabCarrot(other);
  else GrabPlayer(other);
}

void BigEagleController::StartRise() {
  bigEaglePos = Object().Position();
  limitHigh = bigEaglePos.y + kRise;
}

void BigEagleController::GrabPlayer(SceneObject& player) {
  if (IsDragon()) length = kDragonLength;
  const Vector2 at = player.Position();
  Object().SetPosition({at.x, at.y + static_cast<float>(length)});
  player.SetParent(&Object());
  catchedPlayer = true;
  // Both climbers end their run through the same operation; a "Player" without a climber
  // controller is simply carried.
  if (auto* climber = player.GetComponent<TAPlayerController>()) climber->CatchPlayer();
  StartRise();
}

void BigEagleController::GrabCarrot(const SceneObject& player) {
  // Reacts to nothing more: the climber flies on through it.
  if (Object().GetPart<Box>()) Object().GetPart<Box>()->SetEnabled(false);
  carrotObj = FindWithTag(names::kCarrotTag);
  const Vector2 at = player.Position();
  if (IsDragon()) {
    length = kDragonLength;
    Object().SetPosition({at.x, at.y + static_cast<float>(kDragonLength)});
    if (carrotObj) carrotObj->SetLocalScale(carrotObj->LocalScale() * kDragonCarrotScale);
  } else {
    Object().SetPosition({at.x, at.y + static_cast<float>(kEagleLength)});
  }
  // The stored flag is what protects the climber; a missing carrot picture must not undo that.
  if (carrotObj) {
    carrotObj->SetPosition({at.x, at.y + kCarrotHeight});
    carrotObj->SetParent(&Object());
  }
  GetPrefs().SetBool(keys::kHasCarrot, false);
  catchedCarrot = true;
  hasCarrot = false;
  StartRise();
}

// Every touch turns it again; the generator starts a march only when none is under way.
void BigEagleController::TurnAway() {
  const Vector2 scale = Object().LocalScale();
  Object().SetLocalScale({-scale.x, scale.y});
  speed = kMultiSpeed;
  if (SceneObject* generator = Find(names::kEnemyGeneratorName))
    if (auto* march = generator->GetComponent<EagleMarch>()) march->MarchEagles(Object().Position());
}

bool BigEagleController::IsDragon() const { return Object().CompareTag(names::kDragonTag); }

}  // namespace sky
