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
    : cameraSpeed(tuning.normalSweepSpeed), tuning_(tuning) {}

void TACameraController::Describe(Fields& f) {
  f.Object("Night_BackGround", Night_BackGround);
  f.Object("Mountain_BackGround", Mountain_BackGround);
  f.Object("scoreControllerObj", scoreControllerObj);
  f.Object("timerTextObj", timerTextObj);
  f.Object("taButtonObj", taButtonObj);
  f.Object("TimeUpButton", TimeUpButton);
}

void TACameraController::Start() { LookUpParts(); }

void TACameraController::LookUpParts() {
  taButton = taButtonObj->GetComponent<TAButton>();
  night_color = Night_BackGround->sprite.get();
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
  high = RoundHalfEven(position.y + kTargetOffset);
}

void TACameraController::MoveClearCamera(Vector2 position) {
  timerTextObj->SetActive(false);
  DropToSweepStart(position);
  StartSequence(Camera());
  taButton->GameOver();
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
  mountainPos = (y - kMountainStartY) / tuning_.mountainDivisor;
  Mountain_BackGround->SetLocalPosition({0.0f, -mountainPos});
}

void TACameraController::FadeNight() {
  const float y = ViewY();
  if (y <= kNightStartY) return;
  // Not clamped: above 1 the sprite simply shows fully opaque.
  alpha_night = (y - kNightStartY) / kNightSpan;
  SetOpacity(night_color, alpha_night);
}

void TACameraController::FollowUp() {
  if (!(high > cameraPos + kViewOffset) || isReady) return;
  cameraPos += kFollowSpeed * DeltaTime();
  PlaceView(cameraPos + kViewOffset);
}

// Runs after FollowUp in the same frame, so an overshoot upwards is taken back at once and the
// view settles at the target or less than one step below it, never swinging around it.
void TACameraController::FollowDown() {
  if (!(high < cameraPos + kViewOffset) || isReady) return;
  cameraPos -= kFollowSpeed * DeltaTime();
  PlaceView(cameraPos + kViewOffset);
}

void TACameraController::Sweep() {
  if (isFinished && time < playerPos) {
    time += DeltaTime() * cameraSpeed;
    PlaceView(time);
  } else if (isFinished) {
    EndSweep();
  }
}

// Any press counts, also one on a button, and also after the sweep (without visible effect).
void TACameraController::SwitchSpeed() {
  if (!GetInput().PointerPressed() || !isSkiped) return;
  cameraSpeed = cameraSpeed != kFastSweepSpeed ? kFastSweepSpeed : tuning_.normalSweepSpeed;
}

// ---- the finish ----

void TACameraController::DropToSweepStart(Vector2 position) {
  playerPos = position.y + kEndOffset;
  isReady = true;
  PlaceView(time);
  ResetBackGround();
}

void TACameraController::ShowScoreCounter() { scoreControllerObj->SetActive(true); }

void TACameraController::StartSweep() {
  isFinished = true;
  isSkiped = true;
}

void TACameraController::EndSweep() {
  TimeUpButton->SetActive(true);
  isFinished = false;
  scoreControllerObj->GetComponent<ScoreController>()->SaveBestScore();
}

void TACameraController::ResetBackGround() {
  mountainPos = 0.0f;
  alpha_night = 0.0f;
  Mountain_BackGround->SetLocalPosition({0.0f, 0.0f});
  MakeTransparent(night_color);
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
