#include "climb/el_mob_controller.h"

#include "climb/step_along.h"

namespace sky {

void ELMobController::Describe(Fields& f) {
  f.Object("slugObj", slugObj_);
  f.Object("antObj", antObj_);
  f.Object("squirrelObj", squirrelObj_);
  f.Object("starObj", starObj_);
}

void ELMobController::Start() {
  slugPos_ = slugObj_->Position();
  antPos_ = antObj_->Position();
  squirrelPos_ = squirrelObj_->Position();
  starPos_ = starObj_->LocalPosition();
}

void ELMobController::Update() {
  MoveSlug();
  MoveAnt();
  MoveSquirrel();
  MoveStar();
}

void ELMobController::MoveSlug() {
  if (isSlug_) return;
  if (StepAlong(*slugObj_, slugPos_, kSlugSpeed, kSlugEnd, MoveSpace::World, DeltaTime())) return;
  isSlug_ = true;
  isAnt_ = true;
  antObj_->SetActive(true);
}

void ELMobController::MoveAnt() {
  if (!isAnt_) return;
  if (StepAlong(*antObj_, antPos_, kAntSpeed, kAntEnd, MoveSpace::World, DeltaTime())) return;
  isAnt_ = false;
  isSquirrel_ = true;
  squirrelObj_->SetActive(true);
}

void ELMobController::MoveSquirrel() {
  if (isSquirrel_ &&
      !StepAlong(*squirrelObj_, squirrelPos_, kSquirrelSpeed, kSquirrelEnd, MoveSpace::World,
                 DeltaTime()))
    isSquirrel_ = false;
}

void ELMobController::MoveStar() {
  StepAlong(*starObj_, starPos_, kStarSpeed, kStarEnd, MoveSpace::Local, DeltaTime());
}

}  // namespace sky
