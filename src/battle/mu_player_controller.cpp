#include "battle/mu_player_controller.h"

#include "battle/mu_camera_controller.h"
#include "battle/mu_scaffold_generator.h"
#include "battle/network_bounds.h"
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
    networkView->SetCallHandler([this](const std::string& method, const std::vector<float>& values) {
      ReceiveCall(method, values);
    });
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
  ++moves_;
  if (networkView) networkView->RPC(side_.calls[static_cast<size_t>(move)]);
  if (move != Move::Down) ShowFirstChild(false);
}

void MUPlayerController::ReceiveCall(const std::string& method, const std::vector<float>& values) {
  if (IsMine()) return;
  if (method == side_.landCall) return TakeLanding(values);
  if (method == side_.finishCall) return TakeFinalPlace(values);
  if (hasFinal_) return;  // the owner has ended: its final place holds
  for (size_t i = 0; i < side_.calls.size(); ++i) {
    if (method != side_.calls[i]) continue;
    const auto move = static_cast<Move>(i);
    ++moves_;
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

// A landing report comes after the calls of the moves before it (one reliable, ordered channel),
// so a copy that has replayed as many moves stands where the owner stands. One that has not
// (the report of an older landing, or from a hostile sender) is not taken.
void MUPlayerController::TakeLanding(const std::vector<float>& values) {
  if (hasFinal_ || values.size() != 3 || NetworkBounds::Count(values[2]) != moves_) return;
  Snap(NetworkBounds::ClampClimber({values[0], values[1]}));
}

// The owner's final place is what the battle is judged by on both devices; the copy goes there.
void MUPlayerController::TakeFinalPlace(const std::vector<float>& values) {
  if (hasFinal_ || values.size() != 2) return;
  final_ = NetworkBounds::ClampClimber({values[0], values[1]});
  hasFinal_ = true;
  Snap(final_);
  ReportFinalPlace();
}

void MUPlayerController::Snap(Vector2 at) {
  playerPos = at;
  Object().SetPosition(at);
  rb->SetVelocity({0.0f, 0.0f});
  MakeSolid();
  ShowFirstChild(true);
  Land();
}

// ---- landing ----

// Every resting contact is a landing, also while already grounded (a second platform touched).
// The owner reports where it stands.
void MUPlayerController::OnCollisionEnter(const Contact& contact) {
  if (rb->Velocity().y != 0.0f) return;
  ShowFirstChild(true);
  Land();
  if (contact.other && contact.other->CompareTag(names::kScaffoldTag)) TakePlatform(*contact.other);
  if (IsMine() && networkView && !hasFinal_) {
    const Vector2 at = Position();
    networkView->RPC(side_.landCall, {at.x, at.y, static_cast<float>(moves_)});
  }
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

// While it stands: its place and how many moves it has made.
std::vector<float> MUPlayerController::WriteStream() {
  if (!isGrounded || hasFinal_) return {};
  playerPos = Position();
  return {playerPos.x, playerPos.y, static_cast<float>(moves_)};
}

// A value of the moves this copy has replayed places it, in the air too: the owner stood there
// after them. A value from before the latest replayed move is stale and dropped.
void MUPlayerController::ReadStream(const std::vector<float>& values) {
  if (hasFinal_ || values.size() != 3 || NetworkBounds::Count(values[2]) != moves_) return;
  playerPos = NetworkBounds::ClampClimber({values[0], values[1]});
  Object().SetPosition(playerPos);
}

// ---- the end ----

void MUPlayerController::CanReady() { isReady = true; }

// Gravity and landings go on: the height is taken after the wait.
void MUPlayerController::MoveCamera() {
  timeUp_ = true;
  StopRun();
  FinishRun();
}

void MUPlayerController::FinishRun() { StartSequence(ReportPosition()); }

// The owner measures its final place and sends it; the other copy reports the owner's place
// once both this device's wait is over and the place has come, in whichever order.
Sequence MUPlayerController::ReportPosition() {
  co_await Wait(kReportDelay);
  if (IsMine() && !hasFinal_) {
    final_ = Position();
    hasFinal_ = true;
    if (networkView) networkView->RPC(side_.finishCall, {final_.x, final_.y});
  }
  reportDue_ = true;
  ReportFinalPlace();
}

void MUPlayerController::ReportFinalPlace() {
  if (!reportDue_ || !hasFinal_ || reported_) return;
  reported_ = true;
  if (muCamera) (muCamera->*side_.report)(final_, IsMine());
}

void MUPlayerController::OnPlayerLeft(int) {
  isGameOver = true;
  if (SceneObject* timer = FindWithTag(names::kTimerTag)) timer->SetActive(false);
}

// Nothing more comes from the other device: the climb stops as when it leaves.
void MUPlayerController::OnDisconnected(const std::string&) { OnPlayerLeft(0); }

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
