/*
 * Drives the scenery from two sides: a sequence started once switches flags at fixed times, and
 * Update() moves whatever the flags allow. The eagles are the exception, as they depend on each
 * other and on the camera's height instead of the timeline. Each mover steps its own stored
 * position, so the start places must be recorded before the first Update().
 */
#include "climb/mob_controller.h"

#include "climb/step_along.h"
#include "platform/gfx/sprite.h"

namespace sky {

namespace {
// Times of the timeline, from scene start.
constexpr float kAntAt = 16.0f;
constexpr float kStarAt = 25.0f;
constexpr float kSquirrelAt = 32.0f;
constexpr float kOpossumAt = 48.0f;
constexpr float kEndAt = 64.0f;
}  // namespace

void MobController::Describe(Fields& f) {
  f.Object("cameraObj", cameraObj, Fields::Need::Required);
  f.Object("slugObj", slugObj, Fields::Need::Required);
  f.Object("antObj", antObj, Fields::Need::Required);
  f.Object("squirrelObj", squirrelObj, Fields::Need::Required);
  f.Object("opossumObj", opossumObj, Fields::Need::Required);
  f.Object("eagleObj", eagleObj, Fields::Need::Required);
  f.Object("bigEagleObj", bigEagleObj, Fields::Need::Required);
  f.Object("dragonObj", dragonObj, Fields::Need::Required);
  f.Object("starObj", starObj, Fields::Need::Required);
}

// The positions and the dragon's sprite are taken before the sequence starts, because its flags
// let the movers use them.
void MobController::Start() {
  RecordStart();
  dragonColor = dragonObj->GetPart<Sprite>();
  StartSequence(ControllMob());
}

void MobController::RecordStart() {
  slugPos = slugObj->Position();
  antPos = antObj->Position();
  squirrelPos = squirrelObj->Position();
  opossumPos = opossumObj->Position();
  eaglePos = eagleObj->LocalPosition();
  bigEaglePos = bigEagleObj->LocalPosition();
  starPos = starObj->LocalPosition();
  dragonPos = dragonObj->LocalPosition();
  dragonScale = dragonObj->LocalScale();
}

// Each wait is the difference between two timeline marks, since the waits add up: 16 + 9 + 7 + 16
// + 16 = 64 seconds. Clearing a flag stops that figure where it stands, even if it has not reached
// its end. The dragon's and the star's flags are never cleared; their movement stops at the end
// positions.
Sequence MobController::ControllMob() {
  isSlug = true;
  co_await Wait(kAntAt);
  antObj->SetActive(true);
  isSlug = false;
  isAnt = true;
  isDragon = true;
  co_await Wait(kStarAt - kAntAt);
  isStar = true;
  co_await Wait(kSquirrelAt - kStarAt);
  isAnt = false;
  isSquirrel = true;
  co_await Wait(kOpossumAt - kSquirrelAt);
  isSquirrel = false;
  isOpossum = true;
  co_await Wait(kEndAt - kOpossumAt);
  isOpossum = false;
}

void MobController::Update() {
  MoveSlug();
  MoveEagle();
  MoveAnt();
  MoveSquirrel();
  MoveOpossum();
  MoveDragon();
  MoveStar();
}

void MobController::MoveSlug() {
  if (isSlug) StepAlong(*slugObj, slugPos, kSlugSpeed, kGroundEnd, MoveSpace::World, DeltaTime());
}

void MobController::MoveEagle() {
  // The big eagle waits for the eagle to be through, then flies only while the view is high.
  if (StepAlong(*eagleObj, eaglePos, kEagleSpeed, kEagleEnd, MoveSpace::Local, DeltaTime()))
    return;
  // If the view drops to 20 or lower, the big eagle stops in mid-flight, and it goes on once the
  // view is higher again.
  if (cameraObj->Position().y > kBigEagleMinView)
    StepAlong(*bigEagleObj, bigEaglePos, kBigEagleSpeed, kBigEagleEnd, MoveSpace::Local,
              DeltaTime());
}

void MobController::MoveAnt() {
  if (isAnt) StepAlong(*antObj, antPos, kAntSpeed, kGroundEnd, MoveSpace::World, DeltaTime());
}

void MobController::MoveSquirrel() {
  if (isSquirrel)
    StepAlong(*squirrelObj, squirrelPos, kSquirrelSpeed, kGroundEnd, MoveSpace::World,
              DeltaTime());
}

void MobController::MoveOpossum() {
  if (isOpossum)
    StepAlong(*opossumObj, opossumPos, kOpossumSpeed, kGroundEnd, MoveSpace::World, DeltaTime());
}

void MobController::MoveDragon() {
  if (!isDragon) return;
  // Fully opaque after 20 seconds, as each second adds 1/20.
  dragon_alpha += DeltaTime() / kDragonFadeTime;
  if (dragonColor) dragonColor->SetColor({1.0f, 1.0f, 1.0f, dragon_alpha});
  StepAlong(*dragonObj, dragonPos, kDragonSpeed, kDragonEnd, MoveSpace::Local, DeltaTime());
  // Growing stops on its own limit, independently of the drift.
  if (dragonObj->LocalScale().x < kDragonMaxScale) {
    // Adds 0.4 to both axes each second, so a dragon that started at scale 1 would need 15 seconds
    // to reach 7. The limit is checked before the step, so the last step may end slightly above
    // it.
    const float grow = DeltaTime() / kDragonGrowTime;
    dragonScale += Vector2{grow, grow};
    dragonObj->SetLocalScale(dragonScale);
  }
}

void MobController::MoveStar() {
  if (isStar) StepAlong(*starObj, starPos, kStarSpeed, kStarEnd, MoveSpace::Local, DeltaTime());
}

}  // namespace sky
