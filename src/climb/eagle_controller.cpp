#include "climb/eagle_controller.h"

#include "climb/step_along.h"
#include "platform/gfx/sprite.h"

namespace sky {

void EagleController::Start() {
  // The generator has set the mirror flag and the place at the anchor by now.
  flip = Object().GetPart<Sprite>() && Object().GetPart<Sprite>()->FlipX();
  eaglePos = Object().LocalPosition();
}

void EagleController::Update() { MoveEagle(); }

void EagleController::MoveEagle() {
  const float dir = flip ? 1.0f : -1.0f;
  if (!StepAlong(Object(), eaglePos, {dir * kSpeed, 0.0f}, dir * kLimit, MoveSpace::Local,
                 DeltaTime()))
    Destroy(Object());  // flown past the side: done for good
}

}  // namespace sky
