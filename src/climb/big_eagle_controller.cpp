#include "climb/big_eagle_controller.h"

#include "climb/step_along.h"
#include "climb/ta_player_controller.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

void BigEagleController::Start() { bigEaglePos_ = Object().LocalPosition(); }

void BigEagleController::Update() {
  MoveEagle();
  Escape();
  CatchCarrot();
}

void BigEagleController::MoveEagle() {
  if (catchedPlayer_) return;
  const float scaleX = Object().LocalScale().x;
  if (scaleX == 0.0f) return;
  const float dir = scaleX > 0.0f ? 1.0f : -1.0f;
  if (!StepAlong(Object(), bigEaglePos_, {dir * speed_, 0.0f}, dir * kLimit, MoveSpace::Local,
                 DeltaTime()))
    Object().SetActive(false);
}

void BigEagleController::Escape() {
  if (!catchedPlayer_ || bigEaglePos_.y >= limitHigh_) return;
  bigEaglePos_.y += DeltaTime() * kRiseSpeed;
  Object().SetPosition(bigEaglePos_);
}

void BigEagleController::CatchCarrot() {
  if (!catchedCarrot_) return;
  if (bigEaglePos_.y >= limitHigh_) {
    Object().SetActive(false);  // and with it the carrot, now its child
    return;
  }
  bigEaglePos_.y += DeltaTime() * kRiseSpeed;
  Object().SetPosition(bigEaglePos_);
}

void BigEagleController::OnTriggerEnter(SceneObject& other) {
  hasCarrot_ = GetPrefs().GetBool(keys::kHasCarrot, false);
  if (catchedPlayer_ || !other.CompareTag(names::kPlayerTag)) return;
  if (hasCarrot_) GrabCarrot(other);
  else GrabPlayer(other);
}

void BigEagleController::StartRise() {
  bigEaglePos_ = Object().Position();
  limitHigh_ = bigEaglePos_.y + kRise;
}

void BigEagleController::GrabPlayer(SceneObject& player) {
  if (IsDragon()) length_ = kDragonLength;
  const Vector2 at = player.Position();
  Object().SetPosition({at.x, at.y + static_cast<float>(length_)});
  player.SetParent(&Object());
  catchedPlayer_ = true;
  // Both climbers end their run through the same operation; a "Player" without a climber
  // controller is simply carried.
  if (auto* climber = player.GetComponent<TAPlayerController>()) climber->CatchPlayer();
  StartRise();
}

void BigEagleController::GrabCarrot(const SceneObject& player) {
  // Reacts to nothing more: the climber flies on through it.
  if (Object().box) Object().box->SetEnabled(false);
  carrotObj_ = FindWithTag(names::kCarrotTag);
  const Vector2 at = player.Position();
  if (IsDragon()) {
    length_ = kDragonLength;
    Object().SetPosition({at.x, at.y + static_cast<float>(kDragonLength)});
    if (carrotObj_) carrotObj_->SetLocalScale(carrotObj_->LocalScale() * kDragonCarrotScale);
  } else {
    Object().SetPosition({at.x, at.y + static_cast<float>(kEagleLength)});
  }
  // The stored flag is what protects the climber; a missing carrot picture must not undo that.
  if (carrotObj_) {
    carrotObj_->SetPosition({at.x, at.y + kCarrotHeight});
    carrotObj_->SetParent(&Object());
  }
  GetPrefs().SetBool(keys::kHasCarrot, false);
  catchedCarrot_ = true;
  hasCarrot_ = false;
  StartRise();
}

bool BigEagleController::IsDragon() const { return Object().CompareTag(names::kDragonTag); }

}  // namespace sky
