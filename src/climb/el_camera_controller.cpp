#include "climb/el_camera_controller.h"

#include "climb/el_button.h"
#include "platform/gfx/sprite.h"

namespace sky {

ELCameraController::ELCameraController()
    : TACameraController(Tuning{kMountainDivisor, kNormalSweepSpeed}) {}

void ELCameraController::Describe(Fields& f) {
  f.Object("Night_BackGround", Night_BackGround);
  f.Object("darkNight_BackGround", darkNight_BackGround);
  f.Object("Mountain_BackGround", Mountain_BackGround);
  f.Object("scoreControllerObj", scoreControllerObj);
  f.Object("elButtonObj", elButtonObj);
  f.Object("TimeUpButton", TimeUpButton);
}

void ELCameraController::LookUpParts() {
  elButton = elButtonObj->GetComponent<ELButton>();
  night_color = Night_BackGround->sprite.get();
  darkNight_color = darkNight_BackGround->sprite.get();
}

void ELCameraController::MoveClearCamera(Vector2 position) {
  StartSequence(Camera(position));
  elButton->isGameOver = true;
}

// The view keeps following for a while first (after a hit: down to the height of the hit).
Sequence ELCameraController::Camera(Vector2 position) {
  co_await Wait(kFollowOnDelay);
  DropToSweepStart(position);
  co_await Wait(kCounterDelay);
  ShowScoreCounter();
  co_await Wait(kSweepDelay);
  StartSweep();
}

// Two stages, each written only above its own threshold.
void ELCameraController::FadeNight() {
  const float y = ViewY();
  if (y > kNightStartY) {
    alpha_night = (y - kNightStartY) / kNightSpan;
    SetOpacity(night_color, alpha_night);
  }
  if (y > kDarkNightStartY) {
    alpha_darkNight = (y - kDarkNightStartY) / kDarkNightSpan;
    SetOpacity(darkNight_color, alpha_darkNight);
  }
}

void ELCameraController::ResetBackGround() {
  TACameraController::ResetBackGround();
  MakeTransparent(darkNight_color);
}

}  // namespace sky
