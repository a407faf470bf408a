#include "climb/ta_camera_controller.h"

#include <algorithm>

#include "climb/score_controller.h"
#include "climb/ta_button.h"
#include "platform/base/math_util.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"

namespace sky {

TACameraController::TACameraController() : TACameraController(kTimeAttack) {}

TACameraController::TACameraController(const Tuning& tuning)
    : cameraSpeed(tuning.normalSweepSpeed), tuning_(tuning) {}

void TACameraController::Describe(Fields& f) {
  f.ObjectWith<Sprite>("Night_BackGround", Night_BackGround);
  f.Object("Mountain_BackGround", Mountain_BackGround, Fields::Need::Required);
  f.Object("scoreControllerObj", scoreControllerObj, Fields::Need::Required);
  f.Object("TimeUpButton", TimeUpButton, Fields::Need::Required);
  DescribeModeFields(f);
}

void TACameraController::DescribeModeFields(Fields& f) {
  f.Object("timerTextObj", timerTextObj, Fields::Need::Required);
  f.Object("taButtonObj", taButtonObj, Fields::Need::Required);
}

void TACameraController::Start() {
  taButton = LookUpButton();
  LookUpNightStages();
}

TAButton* TACameraController::LookUpButton() { return taButtonObj->GetComponent<TAButton>(); }

void TACameraController::LookUpNightStages() {
  night_color = Night_BackGround->GetPart<Sprite>();
  AddNightStage(night_color, alpha_night, tuning_.night);
}

void TACameraController::AddNightStage(Sprite* sprite, float& alpha, NightStage stage) {
  nights_.push_back({sprite, &alpha, stage});
}

// Runs before the physics step that takes the view's last placement, so the step's trigger
// events (the counter's last platforms) arrive before the next Update ends the sweep.
void TACameraController::FixedUpdate() { sweepCounted = isFinished && !(time < playerPos); }

void TACameraController::Update() {
  SlideMountain();
  FadeNight();
  FollowUp();
  FollowDown();
  Sweep();
  SwitchSpeed();
  ShelvePlatforms();
}

void TACameraController::ChangeCameraPos(Vector2 position) {
  high = RoundHalfEven(position.y + kTargetOffset);
}

void TACameraController::MoveClearCamera(Vector2 position) {
  if (finishStarted) return;
  finishStarted = true;
  // The whole column is back for the finish, which counts every platform.
  shelf_.BringBackAll(GetEngine());
  HideTimeDisplay();
  StartSequence(Camera(position));
  taButton->GameOver();
}

void TACameraController::HideTimeDisplay() { timerTextObj->SetActive(false); }

// ---- per-frame steps ----

void TACameraController::SlideMountain() {
  const float y = ViewY();
  if (y <= kMountainStartY) return;
  mountainPos = (y - kMountainStartY) / tuning_.mountainDivisor;
  Mountain_BackGround->SetLocalPosition({0.0f, -mountainPos});
}

// Each stage is written only above its own threshold. Not clamped: above 1 the sprite simply
// shows fully opaque. The night only comes, never goes back: when the view comes down after a
// fall, a half-faded sky stays as it was instead of fading out and in again; only the finish
// resets it.
void TACameraController::FadeNight() {
  const float y = ViewY();
  for (const NightSky& night : nights_) {
    if (y <= night.stage.startY) continue;
    *night.alpha = std::max(*night.alpha, (y - night.stage.startY) / night.stage.span);
    SetOpacity(night.sprite, *night.alpha);
  }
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

// Until the run is over, platforms far below the view are put away (and come back as it comes
// down).
void TACameraController::ShelvePlatforms() {
  if (finishStarted || !ShelvesPlatforms()) return;
  shelf_.Follow(GetEngine(), ViewY() - kViewHalfHeight);
}

// The last step stops at the end height itself, so the counter's way, and with it the score,
// is the same at every frame rate; the result waits for the physics step that has seen it.
void TACameraController::Sweep() {
  if (isFinished && time < playerPos) {
    time = std::min(time + DeltaTime() * cameraSpeed, static_cast<float>(playerPos));
    PlaceView(time);
  } else if (isFinished && sweepCounted) {
    EndSweep();
  }
}

// Every press counts, also one on a button, and also after the sweep (without visible effect);
// two taps in one frame switch twice.
void TACameraController::SwitchSpeed() {
  if (!isSkiped) return;
  for (const PointerEvent& e : GetInput().Events())
    if (e.kind == PointerEvent::Kind::Press)
      cameraSpeed = cameraSpeed != kFastSweepSpeed ? kFastSweepSpeed : tuning_.normalSweepSpeed;
}

// ---- the finish ----

// Started by MoveClearCamera and run at once up to its first wait, so without follow-on time
// the view drops in the call itself. With it the view first keeps following (after a hit: to
// the height of the hit).
Sequence TACameraController::Camera(Vector2 position) {
  if (tuning_.followOnDelay > 0.0f) co_await Wait(tuning_.followOnDelay);
  DropToSweepStart(position);
  co_await Wait(tuning_.counterDelay);
  ShowScoreCounter();
  co_await Wait(tuning_.sweepDelay);
  StartSweep();
}

void TACameraController::DropToSweepStart(Vector2 position) {
  playerPos = position.y + kEndOffset;
  isReady = true;
  PlaceView(time);
  ResetBackGround();
}

void TACameraController::ResetBackGround() {
  mountainPos = 0.0f;
  Mountain_BackGround->SetLocalPosition({0.0f, 0.0f});
  for (const NightSky& night : nights_) {
    *night.alpha = 0.0f;
    SetOpacity(night.sprite, 0.0f);
  }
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

// ---- helpers ----

float TACameraController::ViewY() const { return Object().Position().y; }

// The view stays at x = 0; only its height changes.
void TACameraController::PlaceView(float y) { Object().SetPosition({0.0f, y}); }

void TACameraController::SetOpacity(Sprite* sprite, float alpha) {
  sprite->SetColor(Color{1.0f, 1.0f, 1.0f, alpha});
}

}  // namespace sky
