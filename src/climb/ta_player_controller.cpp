#include "climb/ta_player_controller.h"

#include "climb/scaffold_generator.h"
#include "climb/ta_camera_controller.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/physics/contact.h"
#include "shell/names.h"
#include "shell/se_controller.h"

namespace sky {

void TAPlayerController::Describe(Fields& f) {
  f.Object("cameraControllerObj", cameraControllerObj_);
  f.Object("seControllerObj", seControllerObj_);
  f.Object("scaffoldObj", scaffoldObj_);
  f.Object("pauseButtonObj", pauseButtonObj_);
  f.Object("pauseScreenObj", pauseScreenObj_);
  f.Operation("CanReady", [this] { CanReady(); });
  f.Operation("PauseGame", [this] { PauseGame(); });
  f.Operation("MoveCamera", [this] { MoveCamera(); });
  f.Operation("CatchPlayer", [this] { CatchPlayer(); });
}

void TAPlayerController::Start() {
  LookUpParts();
  LookUpScaffoldGenerator();
  scaffoldGenerator_->GenerateScaffold();
  SetStartLevel();
}

void TAPlayerController::Update() {
  if (isGameOver_) return;
  RecordPress();
  if (!AcceptsGestures()) return;
  MeasureRelease();
  // Each rule clears isGrounded, so the first that matches is the only one that acts.
  if (WantsDropThrough()) DropThrough();
  if (WantsJumpRight()) JumpRight();
  if (WantsJumpLeft()) JumpLeft();
  if (WantsJumpUp()) JumpUp();
}

void TAPlayerController::FixedUpdate() { rb_->AddForce({0.0f, gravity_}); }

void TAPlayerController::OnCollisionEnter(const Contact&) {
  // The other body's tag does not matter: resting on top of anything is a landing.
  if (!IsLanding()) return;
  Land();
  RaiseRecord();
}

void TAPlayerController::OnTriggerEnter(SceneObject& other) {
  if (!other.CompareTag(names::kMobTag) || touchedMob_) return;
  TakeHit();
  MoveCamera();
  AfterEnemyHit();
}

void TAPlayerController::OnTriggerExit(SceneObject& other) {
  if (other.CompareTag(names::kScaffoldTag)) MakeSolid();
}

// ---- operations ----

void TAPlayerController::CanReady() {
  isReady_ = true;
  pauseButtonObj_->SetActive(true);
}

void TAPlayerController::PauseGame() { StartSequence(Pause()); }

void TAPlayerController::MoveCamera() {
  StopRun();
  HidePauseControls();
  FinishRun();
}

void TAPlayerController::CatchPlayer() {
  isGameOver_ = true;
  boxCollider_->SetEnabled(false);
  // The capturing enemy carries the climber by re-parenting it.
  rb_->SetType(BodyType::Static);
  WhileCaught();
  animator_->SetTrigger("Hurt");
  // A climber already hit has already ended its run.
  if (!touchedMob_) MoveCamera();
}

// ---- hooks ----

void TAPlayerController::LookUpCamera() {
  cameraController_ = cameraControllerObj_->GetComponent<TACameraController>();
}

void TAPlayerController::FinishRun() { StartSequence(FinishGame()); }

// ---- scene start ----

void TAPlayerController::LookUpParts() {
  LookUpCamera();
  seController_ = seControllerObj_->GetComponent<SEController>();
  animator_ = Object().animator.get();
  rb_ = Object().body.get();
  boxCollider_ = Object().box.get();
  sprite_ = Object().sprite.get();
}

void TAPlayerController::LookUpScaffoldGenerator() {
  scaffoldGenerator_ = scaffoldObj_->GetComponent<ScaffoldGenerator>();
}

void TAPlayerController::SetStartLevel() { preLevel_ = Position().y + 1.0f; }

// ---- gestures ----

void TAPlayerController::RecordPress() {
  // Recorded also during the countdown and while paused, so a release afterwards counts from it.
  if (GetInput().PointerPressed()) startPos_ = GetInput().PointerPosition();
}

bool TAPlayerController::AcceptsGestures() const { return isReady_ && !isPaused_; }

void TAPlayerController::MeasureRelease() {
  if (!GetInput().PointerReleased()) return;
  const Vector2 pointer = GetInput().PointerPosition();
  swipeLength_x_ = pointer.x - startPos_.x;
  // A release in the air updates only the horizontal length.
  if (isGrounded_) swipeLength_y_ = pointer.y - startPos_.y;
}

bool TAPlayerController::WantsDropThrough() const {
  return swipeLength_y_ < kSwipeDown && isGrounded_ && Position().y > kDropMinY;
}

void TAPlayerController::DropThrough() {
  // A trigger box makes no contacts: the climber falls until it leaves the platform's body.
  boxCollider_->SetTrigger(true);
  isGrounded_ = false;
  swipeLength_y_ = 0.0f;
  swipeLength_x_ = 0.0f;
}

bool TAPlayerController::WantsJumpRight() const {
  return swipeLength_x_ > kSwipeX && swipeLength_y_ >= kSwipeDown && isGrounded_;
}

void TAPlayerController::JumpRight() {
  LiftOff(kSideSpeed);
  sprite_->SetFlipX(false);
  EndJump();
}

bool TAPlayerController::WantsJumpLeft() const {
  return swipeLength_x_ < -kSwipeX && swipeLength_y_ >= kSwipeDown && isGrounded_;
}

void TAPlayerController::JumpLeft() {
  LiftOff(-kSideSpeed);
  sprite_->SetFlipX(true);
  EndJump();
}

bool TAPlayerController::WantsJumpUp() const {
  return GetInput().PointerReleased() && swipeLength_x_ > -kSwipeX && swipeLength_x_ < kSwipeX &&
         swipeLength_y_ >= kSwipeDown && isGrounded_;
}

void TAPlayerController::JumpUp() {
  LiftOff(0.0f);
  EndJump();
}

void TAPlayerController::LiftOff(float speedX) {
  isGrounded_ = false;
  animator_->SetTrigger("Jump");
  rb_->SetVelocity({speedX, jumpForce_});
  animator_->SetBool("Grounded", isGrounded_);
}

void TAPlayerController::EndJump() {
  swipeLength_x_ = 0.0f;
  seController_->PlayJumpSoung();
}

// ---- landing ----

bool TAPlayerController::IsLanding() const {
  // The physics layer reports exactly 0 for a body that has come to rest on top.
  return rb_->Velocity().y == 0.0f && !isGrounded_;
}

void TAPlayerController::Land() {
  // Gestures made in the air are not kept for the landing.
  swipeLength_y_ = 0.0f;
  swipeLength_x_ = 0.0f;
  isGrounded_ = true;
  animator_->SetBool("Grounded", true);
  cameraController_->ChangeCameraPos(Position());
}

void TAPlayerController::RaiseRecord() {
  const float y = Position().y;
  if (preLevel_ >= y) return;
  preLevel_ = y + 1.0f;
  scaffoldGenerator_->GenerateScaffold();
}

void TAPlayerController::MakeSolid() { boxCollider_->SetTrigger(false); }

// ---- hit and end of the run ----

void TAPlayerController::TakeHit() {
  animator_->SetTrigger("Hurt");
  gravity_ = kHitGravity;
  rb_->SetVelocity(kHitHop);
  boxCollider_->SetOffset({0.0f, 0.0f});
  touchedMob_ = true;
}

void TAPlayerController::StopRun() {
  isReady_ = false;
  isGameOver_ = true;
}

void TAPlayerController::HidePauseControls() {
  pauseButtonObj_->SetActive(false);
  pauseScreenObj_->SetActive(false);
}

Sequence TAPlayerController::Pause() {
  // Both flags toggle, so the same operation pauses and resumes.
  isReady_ = !isReady_;
  co_await NextFrame();
  isPaused_ = !isPaused_;
}

Sequence TAPlayerController::FinishGame() {
  co_await Wait(kFinishDelay);
  cameraController_->MoveClearCamera(Position());
}

Vector2 TAPlayerController::Position() const { return Object().Position(); }

}  // namespace sky
