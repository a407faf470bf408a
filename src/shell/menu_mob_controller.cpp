#include "shell/menu_mob_controller.h"

#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"

namespace sky {

void MenuMobController::Describe(Fields& f) {
  f.Object("nightSkyObj", nightSkyObj_);
  f.Object("darkNigtObj", darkNigtObj_);
  f.Object("mountainsObj", mountainsObj_);
  f.Object("slugObj", slugObj_);
  f.Object("antObj", antObj_);
  f.Object("squirrelObj", squirrelObj_);
  f.Object("opossumObj", opossumObj_);
  f.Object("oldManObj", oldManObj_);
  f.Object("womanObj", womanObj_);
  f.Object("hatManObj", hatManObj_);
  f.Object("beardedManObj", beardedManObj_);
  f.Object("ghostObj", ghostObj_);
  f.Object("hunterObj", hunterObj_);
  f.Object("thingObj", thingObj_);
  f.Object("skeletonObj", skeletonObj_);
  f.Object("gatoObj", gatoObj_);
  f.Object("eagleObj", eagleObj_);
}

void MenuMobController::Start() {
  nightSky_ = SpriteOf(nightSkyObj_);
  darkNight_ = SpriteOf(darkNigtObj_);
  mountains_ = SpriteOf(mountainsObj_);
  TakePosition(slugObj_, slugPos_);
  TakePosition(antObj_, antPos_);
  TakePosition(squirrelObj_, squirrelPos_);
  TakePosition(opossumObj_, opossumPos_);
  TakePosition(oldManObj_, oldManPos_);
  TakePosition(womanObj_, womanPos_);
  TakePosition(hatManObj_, hatManPos_);
  TakePosition(beardedManObj_, beardedManPos_);
  TakePosition(ghostObj_, ghostPos_);
  TakePosition(hunterObj_, hunterPos_);
  TakePosition(thingObj_, thingPos_);
  TakePosition(skeletonObj_, skeletonPos_);
  TakePosition(gatoObj_, gatoPos_);
  if (eagleObj_) eaglePos_ = eagleObj_->LocalPosition();
  StartSequence(ControllMob());
}

void MenuMobController::Update() {
  NightSky();
  DarkNight();
  Walk(slugObj_, slugPos_, isSlug_, kSlowSpeed, kEndX);
  Eagle();
  Walk(antObj_, antPos_, isAnt_, kSlowSpeed, kEndX);
  Walk(squirrelObj_, squirrelPos_, isSquirrel_, kFastSpeed, kEndX);
  Walk(opossumObj_, opossumPos_, isOpossum_, kSlowSpeed, kEndX);
  Walk(oldManObj_, oldManPos_, isOldMan_, kSlowSpeed, kEndX);
  Walk(womanObj_, womanPos_, isWoman_, kSlowSpeed, kEndX);
  Walk(hatManObj_, hatManPos_, isHatMan_, kSlowSpeed, kEndX);
  Walk(beardedManObj_, beardedManPos_, isBeardedMan_, kSlowSpeed, kEndX);
  Walk(ghostObj_, ghostPos_, isGhost_, kFastSpeed, kEndX);
  Walk(hunterObj_, hunterPos_, isHunter_, kFastSpeed, kEndX);
  Walk(thingObj_, thingPos_, isThing_, kSlowSpeed, kEndX);
  Walk(skeletonObj_, skeletonPos_, isSkeleton_, kSlowSpeed, kSkeletonEndX);
  Walk(gatoObj_, gatoPos_, isGato_, kGatoSpeed, kEndX);
}

// The timetable; each wait is the time until the next entry.
Sequence MenuMobController::ControllMob() {
  isSlug_ = true;
  co_await Wait(10.0f);
  isAnt_ = true;
  co_await Wait(12.0f);
  isSquirrel_ = true;
  co_await Wait(7.0f);
  isOpossum_ = true;
  co_await Wait(10.0f);
  isOldMan_ = true;
  co_await Wait(8.0f);
  isOldMan_ = false;  // the old man stops for a rest
  Fire(oldManObj_, "Idle");
  co_await Wait(3.5f);
  isOldMan_ = true;
  co_await Wait(5.0f);
  isWoman_ = true;
  co_await Wait(10.0f);
  isHatMan_ = true;
  co_await Wait(11.0f);
  isBeardedMan_ = true;
  co_await Wait(9.0f);
  isNightSky_ = true;
  co_await Wait(11.0f);
  isGhost_ = true;
  co_await Wait(2.0f);
  isHunter_ = true;
  co_await Wait(4.5f);
  isHunter_ = false;  // the hunter stops to shoot
  Fire(hunterObj_, "Shoot");
  co_await Wait(2.0f);
  isHunter_ = true;
  co_await Wait(4.0f);
  isDarkNigt_ = true;
  co_await Wait(8.0f);
  isThing_ = true;
  co_await Wait(12.0f);
  isSkeleton_ = true;
  co_await Wait(16.0f);
  isGato_ = true;
}

void MenuMobController::NightSky() {
  if (!isNightSky_ || nightSky_alpha_ >= 1.0f) return;
  nightSky_alpha_ += DeltaTime() / kFadeSeconds;
  SetOpacity(nightSky_, nightSky_alpha_);
}

void MenuMobController::DarkNight() {
  if (!isDarkNigt_ || darkNight_alpha_ >= 1.0f) return;
  darkNight_alpha_ += DeltaTime() / kFadeSeconds;
  SetOpacity(darkNight_, darkNight_alpha_);
  SetOpacity(mountains_, darkNight_alpha_);
}

// Once past its end the stored x is held there; the eagle itself is not moved again.
void MenuMobController::Eagle() {
  if (eaglePos_.x > kEagleEndX) {
    eaglePos_.x -= DeltaTime() / kEagleSlowness;
    if (eagleObj_) eagleObj_->SetLocalPosition(eaglePos_);
  } else {
    eaglePos_.x = kEagleEndX;
  }
}

void MenuMobController::Walk(SceneObject* obj, Vector2& pos, bool walking, float speed, float endX) {
  if (!walking || pos.x <= endX) return;
  pos.x += speed * DeltaTime();
  if (obj) obj->SetPosition(pos);
}

void MenuMobController::TakePosition(SceneObject* obj, Vector2& pos) {
  if (obj) pos = obj->Position();
}

void MenuMobController::Fire(SceneObject* obj, const char* trigger) {
  if (obj && obj->animator) obj->animator->SetTrigger(trigger);
}

Sprite* MenuMobController::SpriteOf(SceneObject* obj) { return obj ? obj->sprite.get() : nullptr; }

void MenuMobController::SetOpacity(Sprite* sprite, float alpha) {
  if (sprite) sprite->SetColor(Color{1.0f, 1.0f, 1.0f, alpha});
}

}  // namespace sky
