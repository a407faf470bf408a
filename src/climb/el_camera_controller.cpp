#include "climb/el_camera_controller.h"

#include "climb/el_button.h"
#include "platform/gfx/sprite.h"

namespace sky {

ELCameraController::ELCameraController()
    : TACameraController(Tuning{kMountainDivisor, kNormalSweepSpeed}) {}

void ELCameraController::Describe(Fields& f) {
  f.Object("Night_BackGround", Night_BackGround_);
  f.Object("darkNight_BackGround", darkNight_BackGround_);
  f.Object("Mountain_BackGround", Mountain_BackGround_);
  f.Object("scoreControllerObj", scoreControllerObj_);
  f.Object("elButtonObj", elButtonObj_);
  f.Object("TimeUpButton", TimeUpButton_);
}

void ELCameraController::LookUpParts() {
  elButton_ = elButtonObj_->GetComponent<ELButton>();
  night_color_ = Night_BackGround_->sprite.get();
  darkNight_color_ = darkNight_BackGround_->sprite.get();
}

void ELCameraController::MoveClearCamera(Vector2 position) {
  StartSequence(Camera(position));
  elButton_->isGameOver_ = true;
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
    alpha_night_ = (y - kNightStartY) / kNightSpan;
    SetOpacity(night_color_, alpha_night_);
  }
  if (y > kDarkNightStartY) {
    alpha_darkNight_ = (y - kDarkNightStartY) / kDarkNightSpan;
    SetOpacity(darkNight_color_, alpha_darkNight_);
  }
}

void ELCameraController::ResetBackGround() {
  TACameraController::ResetBackGround();
  MakeTransparent(darkNight_color_);
}

}  // namespace sky
