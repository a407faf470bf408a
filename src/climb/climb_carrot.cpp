#include "climb/climb_carrot.h"

#include "platform/gfx/sprite.h"
#include "platform/prefs/prefs.h"
#include "shell/pref_keys.h"

namespace sky {

void ClimbCarrot::Start() {
  holder_ = Object().Parent();
  backX_ = Object().LocalPosition().x;
  if (!GetPrefs().GetBool(keys::kHasCarrot, false)) Object().SetActive(false);
}

void ClimbCarrot::Update() { FaceWithHolder(); }

void ClimbCarrot::FaceWithHolder() {
  // Once taken, the carrot belongs to the big eagle and keeps the place it was given.
  if (!holder_ || Object().Parent() != holder_ || !holder_->GetPart<Sprite>()) return;
  const bool flip = holder_->GetPart<Sprite>()->FlipX();
  const Vector2 local = Object().LocalPosition();
  Object().SetLocalPosition({flip ? -backX_ : backX_, local.y});
  if (Object().GetPart<Sprite>()) Object().GetPart<Sprite>()->SetFlipX(flip);
}

}  // namespace sky
