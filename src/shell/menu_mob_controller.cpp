#include "shell/menu_mob_controller.h"

#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"

namespace sky {

void MenuMobController::Describe(Fields& f) {
  f.Object("nightSkyObj", nightSkyObj);
  f.Object("darkNigtObj", darkNigtObj);
  f.Object("mountainsObj", mountainsObj);
  f.Object("slugObj", slugObj);
  f.Object("antObj", antObj);
  f.Object("squirrelObj", squirrelObj);
  f.Object("opossumObj", opossumObj);
  f.Object("oldManObj", oldManObj);
  f.Object("womanObj", womanObj);
  f.Object("hatManObj", hatManObj);
  f.Object("beardedManObj", beardedManObj);
  f.Object("ghostObj", ghostObj);
  f.Object("hunterObj", hunterObj);
  f.Object("thingObj", thingObj);
  f.Object("skeletonObj", skeletonObj);
  f.Object("gatoObj", gatoObj);
  f.Object("eagleObj", eagleObj);
}

void MenuMobController::Start() {
  nightSky = SpriteOf(nightSkyObj);
  darkNight = SpriteOf(darkNigtObj);
  mountains = SpriteOf(mountainsObj);
  TakePosition(slugObj, slugPos);
  TakePosition(antObj, antPos);
  TakePosition(squirrelObj, squirrelPos);
  TakePosition(opossumObj, opossumPos);
  TakePosition(oldManObj, oldManPos);
  TakePosition(womanObj, womanPos);
  TakePosition(hatManObj, hatManPos);
  TakePosition(beardedManObj, beardedManPos);
  TakePosition(ghostObj, ghostPos);
  TakePosition(hunterObj, hunterPos);
  TakePosition(thingObj, thingPos);
  TakePosition(skeletonObj, skeletonPos);
  TakePosition(gatoObj, gatoPos);
  if (eagleObj) eaglePos = eagleObj->LocalPosition();
  StartSequence(ControllMob());
}

void MenuMobController::Update() {
  NightSky();
  DarkNight();
  Walk(slugObj, slugPos, isSlug, kSlowSpeed, kEndX);
  Eagle();
  Walk(antObj, antPos, isAnt, kSlowSpeed, kEndX);
  Walk(squirrelObj, squirrelPos, isSquirrel, kFastSpeed, kEndX);
  Walk(opossumObj, opossumPos, isOpossum, kSlowSpeed, kEndX);
  Walk(oldManObj, oldManPos, isOldMan, kSlowSpeed, kEndX);
  Walk(womanObj, womanPos, isWoman, kSlowSpeed, kEndX);
  Walk(hatManObj, hatManPos, isHatMan, kSlowSpeed, kEndX);
  Walk(beardedManObj, beardedManPos, isBeardedMan, kSlowSpeed, kEndX);
  Walk(ghostObj, ghostPos, isGhost, kFastSpeed, kEndX);
  Walk(hunterObj, hunterPos, isHunter, kFastSpeed, kEndX);
  Walk(thingObj, thingPos, isThing, kSlowSpeed, kEndX);
  Walk(skeletonObj, skeletonPos, isSkeleton, kSlowSpeed, kSkeletonEndX);
  Walk(gatoObj, gatoPos, isGato, kGatoSpeed, kEndX);
}

// The timetable; each wait is the time until the next entry.
Sequence MenuMobController::ControllMob() {
  isSlug = true;
  co_await Wait(10.0f);
  isAnt = true;
  co_await Wait(12.0f);
  isSquirrel = true;
  co_await Wait(7.0f);
  isOpossum = true;
  co_await Wait(10.0f);
  isOldMan = true;
  co_await Wait(8.0f);
  isOldMan = false;  // the old man stops for a rest
  Fire(oldManObj, "Idle");
  co_await Wait(3.5f);
  isOldMan = true;
  co_await Wait(5.0f);
  isWoman = true;
  co_await Wait(10.0f);
  isHatMan = true;
  co_await Wait(11.0f);
  isBeardedMan = true;
  co_await Wait(9.0f);
  isNightSky = true;
  co_await Wait(11.0f);
  isGhost = true;
  co_await Wait(2.0f);
  isHunter = true;
  co_await Wait(4.5f);
  isHunter = false;  // the hunter stops to shoot
  Fire(hunterObj, "Shoot");
  co_await Wait(2.0f);
  isHunter = true;
  co_await Wait(4.0f);
  isDarkNigt = true;
  co_await Wait(8.0f);
  isThing = true;
  co_await Wait(12.0f);
  isSkeleton = true;
  co_await Wait(16.0f);
  isGato = true;
}

void MenuMobController::NightSky() {
  if (!isNightSky || nightSky_alpha >= 1.0f) return;
  nightSky_alpha += DeltaTime() / kFadeSeconds;
  SetOpacity(nightSky, nightSky_alpha);
}

void MenuMobController::DarkNight() {
  if (!isDarkNigt || darkNight_alpha >= 1.0f) return;
  darkNight_alpha += DeltaTime() / kFadeSeconds;
  SetOpacity(darkNight, darkNight_alpha);
  SetOpacity(mountains, darkNight_alpha);
}

// Once past its end the stored x is held there; the eagle itself is not moved again.
void MenuMobController::Eagle() {
  if (eaglePos.x > kEagleEndX) {
    eaglePos.x -= DeltaTime() / kEagleSlowness;
    if (eagleObj) eagleObj->SetLocalPosition(eaglePos);
  } else {
    eaglePos.x = kEagleEndX;
  }
}

void MenuMobController::Walk(SceneObject* obj, Vector2& pos, bool walking, float speed,
                             float endX) {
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
