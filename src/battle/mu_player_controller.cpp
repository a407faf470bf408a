#include "battle/mu_player_controller.h"

#include "battle/mu_camera_controller.h"
#include "battle/mu_scaffold_generator.h"
#include "battle/network_object.h"
#include "platform/gfx/sprite.h"
#include "platform/net/network_view.h"
#include "platform/net/room_service.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/physics/contact.h"
#include "shell/names.h"

namespace sky {

MUPlayerController::MUPlayerController(const Side& side) : side_(side) {}

MUPlayerController::~MUPlayerController() {
  if (rooms_) rooms_->RemoveListener(this);
}

// The parts are looked up at scene start; only the operations are declared.
void MUPlayerController::Describe(Fields& f) {
  f.Operation("CanReady", [this] { CanReady(); });
  f.Operation("MoveCamera", [this] { MoveCamera(); });
  f.Operation("CatchPlayer", [this] { CatchPlayer(); });
  for (const char* call : side_.calls)
    f.Operation(call, [this, call] { ReceiveCall(call); });
}

void MUPlayerController::Start() {
  LookUpBattleParts();
  LookUpParts();
  if (side_.asksFirstPlatform && IsMine()) muScaffoldGenerator->GenerateScaffold(Position().y);
}

void MUPlayerController::LookUpBattleParts() {
  cameraControllerObj = FindWithTag(names::kMainCameraTag);
  seControllerObj = FindWithTag(names::kSETag);
  if (SceneObject* generator = FindWithTag(names::kScaffoldGeneratorTag))
    muScaffoldGenerator = generator->GetComponent<MUScaffoldGenerator>();
  if (auto* net = Object().GetComponent<NetworkObject>()) networkView = net->View();
  if (networkView) {
    networkView->SetCallHandler([this](const std::string& method) { ReceiveCall(method); });
    networkView->SetStream([this] { return WriteStream(); },
                           [this](const std::vector<float>& v) { ReadStream(v); });
  }
  rooms_ = GetRooms();
  if (rooms_) rooms_->AddListener(this);
}

void MUPlayerController::LookUpCamera() {
  cameraController = cameraControllerObj->GetComponent<TACameraController>();
  muCamera = cameraControllerObj->GetComponent<MUCameraController>();
}

bool MUPlayerController::IsMine() const { return networkView && networkView->IsMine(); }

// ---- gestures and remote calls ----

void MUPlayerController::AfterMove(Move move) {
  if (networkView) networkView->RPC(side_.calls[static_cast<size_t>(move)]);
  if (move != Move::Down) ShowFirstChild(false);
}

void MUPlayerController::ReceiveCall(const std::string& method) {
  if (IsMine()) return;
  for (size_t i = 0; i < side_.calls.size(); ++i) {
    if (method != side_.calls[i]) continue;
    const auto move = static_cast<Move>(i);
    if (move == Move::Down) ReplayDrop();
    else ReplayJump(move);
    return;
  }
}

// The jump steps without sound and without a call of its own.
void MUPlayerController::ReplayJump(Move move) {
  const float speedX = move == Move::JumpRight ? kSideSpeed : move == Move::JumpLeft ? -kSideSpeed : 0.0f;
  LiftOff(speedX);
  if (move == Move::JumpRight) sprite->SetFlipX(false);
  if (move == Move::JumpLeft) sprite->SetFlipX(true);
  swipeLength_x = 0.0f;
  ShowFirstChild(false);
}

void MUPlayerController::ReplayDrop() {
  boxCollider->SetTrigger(true);
  isGrounded = false;
  swipeLength_y = 0.0f;
  swipeLength_x = 0.0f;
}

// ---- landing ----

// Every resting contact is a landing, also while already grounded (a second platform touched).
void MUPlayerController::OnCollisionEnter(const Contact& contact) {
  if (rb->Velocity().y != 0.0f) return;
  ShowFirstChild(true);
  Land();
  if (contact.other && contact.other->CompareTag(names::kScaffoldTag)) TakePlatform(*contact.other);
}

// Retagged here only: the other device retags its own copy when a climber lands there.
void MUPlayerController::TakePlatform(SceneObject& platform) {
  platform.SetTag(names::kScoreTag);
  if (IsMine() && muScaffoldGenerator) muScaffoldGenerator->GenerateScaffold(Position().y);
}

void MUPlayerController::AimCamera() {
  if (IsMine()) TAPlayerController::AimCamera();
}

// No enemy knocks a battle climber out.
void MUPlayerController::OnTriggerEnter(SceneObject&) {}

void MUPlayerController::OnTriggerExit(SceneObject& other) {
  if (other.CompareTag(names::kScaffoldTag) || other.CompareTag(names::kScoreTag)) MakeSolid();
}

void MUPlayerController::ShowFirstChild(bool shown) {
  const auto& children = Object().Children();
  if (!children.empty()) children.front()->SetActive(shown);
}

// ---- state stream ----

std::vector<float> MUPlayerController::WriteStream() {
  if (!isGrounded) return {};
  playerPos = Position();
  return {playerPos.x, playerPos.y};
}

void MUPlayerController::ReadStream(const std::vector<float>& values) {
  if (values.size() < 2) return;
  if (!side_.readsStreamInAir && !isGrounded) return;
  playerPos = {values[0], values[1]};
  Object().SetPosition(playerPos);
}

// ---- the end ----

void MUPlayerController::CanReady() { isReady = true; }

// Gravity and landings go on: the height is taken after the wait.
void MUPlayerController::MoveCamera() {
  StopRun();
  FinishRun();
}

void MUPlayerController::FinishRun() { StartSequence(ReportPosition()); }

Sequence MUPlayerController::ReportPosition() {
  co_await Wait(kReportDelay);
  if (muCamera) (muCamera->*side_.report)(Position(), IsMine());
}

void MUPlayerController::OnPlayerLeft(int) {
  isGameOver = true;
  if (SceneObject* timer = FindWithTag(names::kTimerTag)) timer->SetActive(false);
}

void MUPlayerController::OnAppPaused(bool) {
  LeaveBattle();
  Log("一時停止");
}

void MUPlayerController::OnAppQuit() {
  Log("終了");
  LeaveBattle();
}

void MUPlayerController::LeaveBattle() {
  LoadScene(names::kMenuScene);
  if (rooms_) rooms_->LeaveRoom(true);
}

}  // namespace sky
