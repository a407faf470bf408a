/*
 * Passes the walk from slug to ant to squirrel through three flags, while the star moves on its
 * own. The start places are read once, and each mover then steps its own stored position.
 * `StepAlong` returning false is what ends a walk and wakes the next figure.
 */
#include "climb/el_mob_controller.h"

#include "climb/step_along.h"

namespace sky {

void ELMobController::Describe(Fields& f) {
  f.Object("slugObj", slugObj, Fields::Need::Required);
  f.Object("antObj", antObj, Fields::Need::Required);
  f.Object("squirrelObj", squirrelObj, Fields::Need::Required);
  f.Object("starObj", starObj, Fields::Need::Required);
}

void ELMobController::Start() {
  slugPos = slugObj->Position();
  antPos = antObj->Position();
  squirrelPos = squirrelObj->Position();
  starPos = starObj->LocalPosition();
}

void ELMobController::Update() {
  MoveSlug();
  MoveAnt();
  MoveSquirrel();
  MoveStar();
}

void ELMobController::MoveSlug() {
  if (isSlug) return;
  if (StepAlong(*slugObj, slugPos, kSlugSpeed, kSlugEnd, MoveSpace::World, DeltaTime())) return;
  isSlug = true;
  // Update() calls MoveAnt() right after this, so the ant takes its first step in the same frame.
  isAnt = true;
  antObj->SetActive(true);
}

void ELMobController::MoveAnt() {
  if (!isAnt) return;
  if (StepAlong(*antObj, antPos, kAntSpeed, kAntEnd, MoveSpace::World, DeltaTime())) return;
  isAnt = false;
  isSquirrel = true;
  squirrelObj->SetActive(true);
}

// Last in the chain: clearing the flag ends the stepping for good.
void ELMobController::MoveSquirrel() {
  if (isSquirrel &&
      !StepAlong(*squirrelObj, squirrelPos, kSquirrelSpeed, kSquirrelEnd, MoveSpace::World,
                 DeltaTime()))
    isSquirrel = false;
}

void ELMobController::MoveStar() {
  StepAlong(*starObj, starPos, kStarSpeed, kStarEnd, MoveSpace::Local, DeltaTime());
}

}  // namespace sky
