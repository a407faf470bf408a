#include "climb/ta_camera_controller.h"

#include "climb/score_controller.h"
#include "climb/ta_button.h"
#include "platform/core/math_util.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"

namespace sky {

TACameraController::TACameraController()
    : TACameraController(Tuning{kMountainDivisor, kNormalSweepSpeed}) {}

TACameraController::TACameraController(Tuning tuning)
    : cameraSpeed_(tuning.normalSweepSpeed), tuning_(tuning) {}

void TACameraController::Describe(Fields& f) {
  f.Object("Night_BackGround", Night_BackGround_);
  f.Object("Mountain_BackGround", Mountain_BackGround_);
  f.Object("scoreControllerObj", scoreControllerObj_);
  f.Object("timerTextObj", timerTextObj_);
  f.Object("taButtonObj", taButtonObj_);
  f.Object("TimeUpButton", TimeUpButton_);
}

void TACameraController::Start() { LookUpParts(); }

void TACameraController::LookUpParts() {
  taButton_ = taButtonObj_->GetComponent<TAButton>();
  night_color_ = Night_BackGround_->sprite.get();
}

void TACameraController::Update() {
  SlideMountain();
  FadeNight();
  FollowUp();
  FollowDown();
  Sweep();
  SwitchSpeed();
}

void TACameraController::ChangeCameraPos(Vector2 position) {
  high_ = RoundHalfEven(position.y + kTargetOffset);
}

void TACameraController::MoveClearCamera(Vector2 position) {
  timerTextObj_->SetActive(false);
  DropToSweepStart(position);
  StartSequence(Camera());
  taButton_->GameOver();
}

Sequence TACameraController::Camera() {
  co_await Wait(kCounterDelay);
  ShowScoreCounter();
  co_await Wait(kSweepDelay);
  StartSweep();
}

// ---- per-frame steps ----

void TACameraController::SlideMountain() {
  const float y = ViewY();
  if (y <= kMountainStartY) return;
  mountainPos_ = (y - kMountainStartY) / tuning_.mountainDivisor;
  Mountain_BackGround_->SetLocalPosition({0.0f, -mountainPos_});
}

void TACameraController::FadeNight() {
  const float y = ViewY();
  if (y <= kNightStartY) return;
  // Not clamped: above 1 the sprite simply shows fully opaque.
  alpha_night_ = (y - kNightStartY) / kNightSpan;
  SetOpacity(night_color_, alpha_night_);
}

void TACameraController::FollowUp() {
  if (!(high_ > cameraPos_ + kViewOffset) || isReady_) return;
  cameraPos_ += kFollowSpeed * DeltaTime();
  PlaceView(cameraPos_ + kViewOffset);
}

// Runs after FollowUp in the same frame, so an overshoot upwards is taken back at once and the
// view settles at the target or less than one step below it, never swinging around it.
void TACameraController::FollowDown() {
  if (!(high_ < cameraPos_ + kViewOffset) || isReady_) return;
  cameraPos_ -= kFollowSpeed * DeltaTime();
  PlaceView(cameraPos_ + kViewOffset);
}

void TACameraController::Sweep() {
  if (isFinished_ && time_ < playerPos_) {
    time_ += DeltaTime() * cameraSpeed_;
    PlaceView(time_);
  } else if (isFinished_) {
    EndSweep();
  }
}

// Any press counts, also one on a button, and also after the sweep (without visible effect).
void TACameraController::SwitchSpeed() {
  if (!GetInput().PointerPressed() || !isSkiped_) return;
  cameraSpeed_ = cameraSpeed_ != kFastSweepSpeed ? kFastSweepSpeed : tuning_.normalSweepSpeed;
}

// ---- the finish ----

void TACameraController::DropToSweepStart(Vector2 position) {
  playerPos_ = position.y + kEndOffset;
  isReady_ = true;
  PlaceView(time_);
  ResetBackGround();
}

void TACameraController::ShowScoreCounter() { scoreControllerObj_->SetActive(true); }

void TACameraController::StartSweep() {
  isFinished_ = true;
  isSkiped_ = true;
}

void TACameraController::EndSweep() {
  TimeUpButton_->SetActive(true);
  isFinished_ = false;
  scoreControllerObj_->GetComponent<ScoreController>()->SaveBestScore();
}

void TACameraController::ResetBackGround() {
  mountainPos_ = 0.0f;
  alpha_night_ = 0.0f;
  Mountain_BackGround_->SetLocalPosition({0.0f, 0.0f});
  MakeTransparent(night_color_);
}

// ---- helpers ----

float TACameraController::ViewY() const { return Object().Position().y; }

// The view stays at x = 0; only its height changes.
void TACameraController::PlaceView(float y) { Object().SetPosition({0.0f, y}); }

void TACameraController::MakeTransparent(Sprite* sprite) { SetOpacity(sprite, 0.0f); }

void TACameraController::SetOpacity(Sprite* sprite, float alpha) {
  sprite->SetColor(Color{1.0f, 1.0f, 1.0f, alpha});
}

}  // namespace sky
