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
  f.Object("cameraControllerObj", cameraControllerObj, Fields::Need::Required);
  f.Object("seControllerObj", seControllerObj, Fields::Need::Required);
  f.Part("sprite", Object().GetPart<Sprite>());
  f.Part("body", Object().GetPart<Body>());
  f.Part("animator", Object().GetPart<Animator>());
  f.Operation("CanReady", [this] { CanReady(); });
  f.Operation("MoveCamera", [this] { MoveCamera(); });
  f.Operation("CatchPlayer", [this] { CatchPlayer(); });
  DescribeModeFields(f);
}

void TAPlayerController::DescribeModeFields(Fields& f) {
  f.Object("scaffoldObj", scaffoldObj, Fields::Need::Required);
  f.Object("pauseButtonObj", pauseButtonObj, Fields::Need::Required);
  f.Object("pauseScreenObj", pauseScreenObj, Fields::Need::Required);
  f.Operation("PauseGame", [this] { PauseGame(); });
}

void TAPlayerController::Start() {
  LookUpParts();
  LookUpScaffoldGenerator();
  scaffoldGenerator->GenerateScaffold();
  SetStartLevel();
  standPos = Position();
}

// The frame's pointer events in order, each press with its own start and each release with
// its own end: a press and its release in one frame, or two taps, are each a gesture. The rules
// run at every release and once more at the end of a frame without one (lengths kept from an
// earlier release act as soon as the climber can), then the frame's own steps.
void TAPlayerController::Update() {
  if (isGameOver || !HandlesGestures()) return;
  bool go = true;
  bool released = false;
  for (const PointerEvent& e : GetInput().Events()) {
    if (e.kind == PointerEvent::Kind::Press) RecordPress(e.position);
    if (e.kind != PointerEvent::Kind::Release || !AcceptsGestures()) continue;
    MeasureRelease(e.position);
    releasing = true;
    go = UseGestures() && go;
    releasing = false;
    released = true;
    if (isGameOver) return;
  }
  if (!AcceptsGestures()) return;
  if (!released) go = UseGestures();
  if (go) AfterGestures();
}

// Each rule clears isGrounded, so the first that matches is the only one that acts.
bool TAPlayerController::UseGestures() {
  if (WantsDropThrough()) DropThrough();
  if (WantsJumpRight()) JumpRight();
  if (WantsJumpLeft()) JumpLeft();
  if (WantsJumpUp()) JumpUp();
  return true;
}

void TAPlayerController::FixedUpdate() { rb->AddForce({0.0f, gravity}); }

void TAPlayerController::OnCollisionEnter(const Contact&) {
  // The other body's tag does not matter: resting on top of anything is a landing.
  if (!IsLanding()) return;
  Land();
  RaiseRecord();
}

void TAPlayerController::OnTriggerEnter(SceneObject& other) {
  // Once the run is over no enemy touches the climber: the finish moves the view, and the
  // enemies riding it, through the climber, and a hit then would end the run again.
  if (!other.CompareTag(names::kMobTag) || touchedMob || isGameOver) return;
  TakeHit();
  MoveCamera();
  AfterEnemyHit();
}

void TAPlayerController::OnTriggerExit(SceneObject& other) {
  // Also once the sensor has re-tagged the platform "Score": it is still within reach.
  if (other.CompareTag(names::kScaffoldTag) || other.CompareTag(names::kScoreTag)) MakeSolid();
}

// ---- operations ----

void TAPlayerController::CanReady() {
  isReady = true;
  pauseButtonObj->SetActive(true);
}

void TAPlayerController::PauseGame() { StartSequence(Pause()); }

void TAPlayerController::MoveCamera() {
  if (!EndOnce()) {
    HidePauseControls();  // a pause opened since is closed again; the run has its one finish
    return;
  }
  StopRun();
  HidePauseControls();
  FinishRun();
}

void TAPlayerController::CatchPlayer() {
  isGameOver = true;
  boxCollider->SetEnabled(false);
  // The capturing enemy carries the climber by re-parenting it.
  rb->SetType(BodyType::Static);
  WhileCaught();
  animator->SetTrigger("Hurt");
  // A climber already hit has already ended its run.
  if (!touchedMob) MoveCamera();
}

// ---- hooks ----

void TAPlayerController::LookUpCamera() {
  cameraController = cameraControllerObj->GetComponent<TACameraController>();
}

void TAPlayerController::FinishRun() { StartSequence(FinishGame()); }

// ---- steps the variants' hooks share ----

void TAPlayerController::ClearCameraNow() { cameraController->MoveClearCamera(standPos); }

bool TAPlayerController::EndOnce() {
  if (runEnded) return false;
  runEnded = true;
  return true;
}

void TAPlayerController::AimCamera() { cameraController->ChangeCameraPos(Position()); }

void TAPlayerController::LoosenWhenCaught() {
  boxCollider->SetOffset({0.0f, 0.0f});
  gravity = kCaughtGravity;
}

// ---- scene start ----

void TAPlayerController::LookUpParts() {
  LookUpCamera();
  seController = seControllerObj->GetComponent<SEController>();
  animator = Object().GetPart<Animator>();
  rb = Object().GetPart<Body>();
  boxCollider = Object().GetPart<Box>();
  sprite = Object().GetPart<Sprite>();
}

void TAPlayerController::LookUpScaffoldGenerator() {
  scaffoldGenerator = scaffoldObj->GetComponent<ScaffoldGenerator>();
}

void TAPlayerController::SetStartLevel() { preLevel = Position().y + 1.0f; }

// ---- gestures ----

// Recorded also during the countdown and while paused, so a release afterwards counts from it.
void TAPlayerController::RecordPress(Vector2 pointer) { startPos = pointer; }

bool TAPlayerController::AcceptsGestures() const { return isReady && !isPaused; }

void TAPlayerController::MeasureRelease(Vector2 pointer) {
  swipeLength_x = pointer.x - startPos.x;
  // A release in the air updates only the horizontal length.
  if (isGrounded) swipeLength_y = pointer.y - startPos.y;
}

bool TAPlayerController::WantsDropThrough() const {
  return swipeLength_y < kSwipeDown && isGrounded && Position().y > kDropMinY;
}

void TAPlayerController::DropThrough() {
  // A trigger box makes no contacts: the climber falls until it leaves the platform's body.
  boxCollider->SetTrigger(true);
  isGrounded = false;
  swipeLength_y = 0.0f;
  swipeLength_x = 0.0f;
  AfterMove(Move::Down);
}

bool TAPlayerController::WantsJumpRight() const {
  return swipeLength_x > kSwipeX && swipeLength_y >= kSwipeDown && isGrounded;
}

void TAPlayerController::JumpRight() {
  LiftOff(kSideSpeed);
  sprite->SetFlipX(false);
  EndJump();
  AfterMove(Move::JumpRight);
}

bool TAPlayerController::WantsJumpLeft() const {
  return swipeLength_x < -kSwipeX && swipeLength_y >= kSwipeDown && isGrounded;
}

void TAPlayerController::JumpLeft() {
  LiftOff(-kSideSpeed);
  sprite->SetFlipX(true);
  EndJump();
  AfterMove(Move::JumpLeft);
}

bool TAPlayerController::WantsJumpUp() const {
  return releasing && swipeLength_x > -kSwipeX && swipeLength_x < kSwipeX &&
         swipeLength_y >= kSwipeDown && isGrounded;
}

void TAPlayerController::JumpUp() {
  LiftOff(0.0f);
  EndJump();
  AfterMove(Move::JumpUp);
}

void TAPlayerController::LiftOff(float speedX) {
  isGrounded = false;
  animator->SetTrigger("Jump");
  rb->SetVelocity({speedX, jumpForce});
  animator->SetBool("Grounded", isGrounded);
}

void TAPlayerController::EndJump() {
  swipeLength_x = 0.0f;
  seController->PlayJumpSoung();
}

// ---- landing ----

bool TAPlayerController::IsLanding() const {
  // The physics layer reports exactly 0 for a body that has come to rest on top.
  return rb->Velocity().y == 0.0f && !isGrounded;
}

void TAPlayerController::Land() {
  // Gestures made in the air are not kept for the landing.
  swipeLength_y = 0.0f;
  swipeLength_x = 0.0f;
  isGrounded = true;
  animator->SetBool("Grounded", true);
  // A hit climber's fall climbs nothing; a climber in the air when the time ran out still
  // scores the platform it comes down on.
  if (!touchedMob) standPos = Position();
  AimCamera();
}

void TAPlayerController::RaiseRecord() {
  const float y = Position().y;
  if (preLevel >= y) return;
  preLevel = y + 1.0f;
  scaffoldGenerator->GenerateScaffold();
}

void TAPlayerController::MakeSolid() { boxCollider->SetTrigger(false); }

// ---- hit and end of the run ----

void TAPlayerController::TakeHit() {
  animator->SetTrigger("Hurt");
  gravity = kHitGravity;
  rb->SetVelocity(kHitHop);
  boxCollider->SetOffset({0.0f, 0.0f});
  touchedMob = true;
}

void TAPlayerController::StopRun() {
  isReady = false;
  isGameOver = true;
}

void TAPlayerController::HidePauseControls() {
  pauseButtonObj->SetActive(false);
  pauseScreenObj->SetActive(false);
}

Sequence TAPlayerController::Pause() {
  // Both flags toggle, so the same operation pauses and resumes.
  isReady = !isReady;
  co_await NextFrame();
  isPaused = !isPaused;
}

// The second lets a climber in the air when the time ran out come down; the score is the
// height it stands at then (a captured climber's is where it was caught).
Sequence TAPlayerController::FinishGame() {
  co_await Wait(kFinishDelay);
  cameraController->MoveClearCamera(standPos);
}

Vector2 TAPlayerController::Position() const { return Object().Position(); }

}  // namespace sky
