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
  f.Object("cameraObj", cameraObj_);
  f.Object("slugObj", slugObj_);
  f.Object("antObj", antObj_);
  f.Object("squirrelObj", squirrelObj_);
  f.Object("opossumObj", opossumObj_);
  f.Object("eagleObj", eagleObj_);
  f.Object("bigEagleObj", bigEagleObj_);
  f.Object("dragonObj", dragonObj_);
  f.Object("starObj", starObj_);
}

void MobController::Start() {
  RecordStart();
  dragonColor_ = dragonObj_->sprite.get();
  StartSequence(ControllMob());
}

void MobController::RecordStart() {
  slugPos_ = slugObj_->Position();
  antPos_ = antObj_->Position();
  squirrelPos_ = squirrelObj_->Position();
  opossumPos_ = opossumObj_->Position();
  eaglePos_ = eagleObj_->LocalPosition();
  bigEaglePos_ = bigEagleObj_->LocalPosition();
  starPos_ = starObj_->LocalPosition();
  dragonPos_ = dragonObj_->LocalPosition();
  dragonScale_ = dragonObj_->LocalScale();
}

Sequence MobController::ControllMob() {
  isSlug_ = true;
  co_await Wait(kAntAt);
  antObj_->SetActive(true);
  isSlug_ = false;
  isAnt_ = true;
  isDragon_ = true;
  co_await Wait(kStarAt - kAntAt);
  isStar_ = true;
  co_await Wait(kSquirrelAt - kStarAt);
  isAnt_ = false;
  isSquirrel_ = true;
  co_await Wait(kOpossumAt - kSquirrelAt);
  isSquirrel_ = false;
  isOpossum_ = true;
  co_await Wait(kEndAt - kOpossumAt);
  isOpossum_ = false;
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
  if (isSlug_) StepAlong(*slugObj_, slugPos_, kSlugSpeed, kGroundEnd, MoveSpace::World, DeltaTime());
}

void MobController::MoveEagle() {
  // The big eagle waits for the eagle to be through, then flies only while the view is high.
  if (StepAlong(*eagleObj_, eaglePos_, kEagleSpeed, kEagleEnd, MoveSpace::Local, DeltaTime()))
    return;
  if (cameraObj_->Position().y > kBigEagleMinView)
    StepAlong(*bigEagleObj_, bigEaglePos_, kBigEagleSpeed, kBigEagleEnd, MoveSpace::Local,
              DeltaTime());
}

void MobController::MoveAnt() {
  if (isAnt_) StepAlong(*antObj_, antPos_, kAntSpeed, kGroundEnd, MoveSpace::World, DeltaTime());
}

void MobController::MoveSquirrel() {
  if (isSquirrel_)
    StepAlong(*squirrelObj_, squirrelPos_, kSquirrelSpeed, kGroundEnd, MoveSpace::World,
              DeltaTime());
}

void MobController::MoveOpossum() {
  if (isOpossum_)
    StepAlong(*opossumObj_, opossumPos_, kOpossumSpeed, kGroundEnd, MoveSpace::World, DeltaTime());
}

void MobController::MoveDragon() {
  if (!isDragon_) return;
  dragon_alpha_ += DeltaTime() / kDragonFadeTime;
  if (dragonColor_) dragonColor_->SetColor({1.0f, 1.0f, 1.0f, dragon_alpha_});
  StepAlong(*dragonObj_, dragonPos_, kDragonSpeed, kDragonEnd, MoveSpace::Local, DeltaTime());
  // Growing stops on its own limit, independently of the drift.
  if (dragonObj_->LocalScale().x < kDragonMaxScale) {
    const float grow = DeltaTime() / kDragonGrowTime;
    dragonScale_ += Vector2{grow, grow};
    dragonObj_->SetLocalScale(dragonScale_);
  }
}

void MobController::MoveStar() {
  if (isStar_) StepAlong(*starObj_, starPos_, kStarSpeed, kStarEnd, MoveSpace::Local, DeltaTime());
}

}  // namespace sky
