/*
 * Moves the backdrop's figures and fades in its night layers. ControllMob only sets flags and
 * fires animator triggers at its times; Update reads the flags in each frame and does the moving
 * and fading, scaled by DeltaTime, while the eagle glides without a flag from the first frame.
 * Start must run after the fields are bound, because it takes sprites and starting positions from
 * the bound objects. An unset object is skipped and the timetable carries on.
 */
#include "shell/menu_mob_controller.h"

#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"

namespace sky {

std::array<MenuMobController::Walker, MenuMobController::kFigureCount>
MenuMobController::MakeWalkers() {
  std::array<Walker, kFigureCount> out;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    out[i].speed = kWalkers[i].speed;
    out[i].endX = kWalkers[i].endX;
  }
  return out;
}

void MenuMobController::Describe(Fields& f) {
  f.Object("nightSkyObj", nightSkyObj);
  f.Object("darkNigtObj", darkNigtObj);
  f.Object("mountainsObj", mountainsObj);
  for (std::size_t i = 0; i < kFigureCount; ++i) f.Object(kWalkers[i].field, walkers[i].obj);
  f.Object("eagleObj", eagleObj);
}

void MenuMobController::Start() {
  nightSky = SpriteOf(nightSkyObj);
  darkNight = SpriteOf(darkNigtObj);
  mountains = SpriteOf(mountainsObj);
  for (Walker& w : walkers)
    if (w.obj) w.pos = w.obj->Position();
  if (eagleObj) eaglePos = eagleObj->LocalPosition();
  StartSequence(ControllMob());
}

// The eagle glides between the slug and the ant.
void MenuMobController::Update() {
  NightSky();
  DarkNight();
  Walk(walkers[kSlug]);
  Eagle();
  for (std::size_t i = kAnt; i < kFigureCount; ++i) Walk(walkers[i]);
}

// The timetable; each wait is the time until the next entry.
Sequence MenuMobController::ControllMob() {
  SetWalking(kSlug, true);
  co_await Wait(10.0f);
  SetWalking(kAnt, true);
  co_await Wait(12.0f);
  SetWalking(kSquirrel, true);
  co_await Wait(7.0f);
  SetWalking(kOpossum, true);
  co_await Wait(10.0f);
  SetWalking(kOldMan, true);
  co_await Wait(8.0f);
  SetWalking(kOldMan, false);  // the old man stops for a rest
  Fire(kOldMan, "Idle");
  co_await Wait(3.5f);
  SetWalking(kOldMan, true);
  co_await Wait(5.0f);
  SetWalking(kWoman, true);
  co_await Wait(10.0f);
  SetWalking(kHatMan, true);
  co_await Wait(11.0f);
  SetWalking(kBeardedMan, true);
  co_await Wait(9.0f);
  // The waits so far add up to 85.5 seconds. With a fade of 20 seconds the night sky is full at
  // about 105.5, before the dark night begins at 109.
  isNightSky = true;
  co_await Wait(11.0f);
  SetWalking(kGhost, true);
  co_await Wait(2.0f);
  SetWalking(kHunter, true);
  co_await Wait(4.5f);
  SetWalking(kHunter, false);  // the hunter stops to shoot
  Fire(kHunter, "Shoot");
  co_await Wait(2.0f);
  SetWalking(kHunter, true);
  co_await Wait(4.0f);
  isDarkNigt = true;
  co_await Wait(8.0f);
  SetWalking(kThing, true);
  co_await Wait(12.0f);
  SetWalking(kSkeleton, true);
  co_await Wait(16.0f);
  SetWalking(kGato, true);
}

// The last step may carry the alpha slightly past 1; the check then ends the writes.
void MenuMobController::NightSky() {
  if (!isNightSky || nightSky_alpha >= 1.0f) return;
  nightSky_alpha += DeltaTime() / kFadeSeconds;
  SetOpacity(nightSky, nightSky_alpha);
}

// The mountains layer holds the night ground too, so the grass darkens with the range.
void MenuMobController::DarkNight() {
  if (!isDarkNigt || darkNight_alpha >= 1.0f) return;
  darkNight_alpha += DeltaTime() / kFadeSeconds;
  SetOpacity(darkNight, darkNight_alpha);
  SetLayerOpacity(mountainsObj, mountains, darkNight_alpha);
}

// Once past its end the stored x is held there; the eagle itself is not moved again.
void MenuMobController::Eagle() {
  // The divisor is a slowness, so a larger value makes the eagle slower.
  if (eaglePos.x > kEagleEndX) {
    eaglePos.x -= DeltaTime() / kEagleSlowness;
    if (eagleObj) eagleObj->SetLocalPosition(eaglePos);
  } else {
    eaglePos.x = kEagleEndX;
  }
}

// A stop in the timetable only clears the flag, so the figure later goes on from its stored x.
// Speeds must be negative, as the end is tested on the left side only.
void MenuMobController::Walk(Walker& w) {
  if (!w.walking || w.pos.x <= w.endX) return;
  w.pos.x += w.speed * DeltaTime();
  if (w.obj) w.obj->SetPosition(w.pos);
}

void MenuMobController::Fire(Figure figure, const char* trigger) {
  SceneObject* obj = walkers[figure].obj;
  if (obj && obj->GetPart<Animator>()) obj->GetPart<Animator>()->SetTrigger(trigger);
}

Sprite* MenuMobController::SpriteOf(SceneObject* obj) { return obj ? obj->GetPart<Sprite>() : nullptr; }

// Writes white with the given alpha, which replaces any tint the sprite had.
void MenuMobController::SetOpacity(Sprite* sprite, float alpha) {
  if (sprite) sprite->SetColor(Color{1.0f, 1.0f, 1.0f, alpha});
}

void MenuMobController::SetLayerOpacity(SceneObject* layer, Sprite* sprite, float alpha) {
  SetOpacity(sprite, alpha);
  if (!layer) return;
  for (SceneObject* child : layer->Children()) SetOpacity(SpriteOf(child), alpha);
}

}  // namespace sky
