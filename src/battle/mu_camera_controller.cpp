#include "battle/mu_camera_controller.h"

#include "battle/mu_game_controller.h"
#include "platform/base/math_util.h"

namespace sky {

void MUCameraController::Describe(Fields& f) {
  f.Object("gameControllerObj", gameControllerObj);
  f.Object("night_BackGroundObj", Night_BackGround);
  f.Object("mountain_BackGroundObj", Mountain_BackGround);
  f.Object("timerTextObj", timerTextObj);
  f.Object("timeUpButtonObj", timeUpButtonObj);
  f.Object("winTextObj", winTextObj);
  f.Object("loseTextObj", loseTextObj);
  f.Object("drawObj", drawObj);
}

void MUCameraController::Update() {
  SlideMountain();
  FadeNight();
  FollowUp();
  FollowDown();
  PanToPlayer1();
  ShowResult();
  PanToPlayer2();
  SwitchSpeed();
}

void MUCameraController::GetPlayer1Pos(Vector2 position, bool current) {
  Report(player1Pos, position, current, 1);
}

void MUCameraController::GetPlayer2Pos(Vector2 position, bool current) {
  Report(player2Pos, position, current, 2);
}

// Each report drops the view to the bottom and starts a decision; the second one, in the same
// frame or later, decides again with both heights.
void MUCameraController::Report(float& height, Vector2 position, bool current, int32_t number) {
  if (auto* game = gameControllerObj->GetComponent<MUGameController>()) game->FinishGame();
  timerTextObj->SetActive(false);
  height = position.y + kEndOffset;
  isReady = true;
  PlaceView(time);
  ResetBackGround();
  StartSequence(Camera());
  if (current) currentPlayer = number;
}

Sequence MUCameraController::Camera() {
  co_await Wait(kDecideDelay);
  co_await Wait(kDecideDelay);
  winner = RoundHalfEven(player1Pos - player2Pos);
  // The lower climber first; equal heights pan to player 1, and the second pan ends at once.
  if (player1Pos - player2Pos > 0.0f) tillPlayer2 = true;
  else tillPlayer1 = true;
  isSkiped = true;
}

Sequence MUCameraController::MoveToPlayer1Pos() {
  co_await Wait(kPanPause);
  tillPlayer1 = true;
}

Sequence MUCameraController::MoveToPlayer2Pos() {
  co_await Wait(kPanPause);
  tillPlayer2 = true;
}

// ---- the reveal's steps ----

void MUCameraController::PanToPlayer1() {
  Pan(tillPlayer1, player1Pos, &MUCameraController::MoveToPlayer2Pos);
}

void MUCameraController::PanToPlayer2() {
  Pan(tillPlayer2, player2Pos, &MUCameraController::MoveToPlayer1Pos);
}

void MUCameraController::Pan(bool& till, float height, Sequence (MUCameraController::*next)()) {
  if (!till) return;
  if (time < height) {
    time += DeltaTime() * cameraSpeed;
    PlaceView(time);
    return;
  }
  till = false;
  StartSequence((this->*next)());
  count += 1;
}

// Shown once the view has reached the higher climber. The pan flags go on alternating after it
// without moving the view, since it already stands above both heights.
void MUCameraController::ShowResult() {
  if (count != 2 || once) return;
  if (SceneObject* shown = ResultDisplay()) shown->SetActive(true);
  timeUpButtonObj->SetActive(true);
  once = true;
}

SceneObject* MUCameraController::ResultDisplay() const {
  if (winner == 0.0f) return drawObj;
  const bool player1Higher = winner > 0.0f;
  if (currentPlayer == 1) return player1Higher ? winTextObj : loseTextObj;
  if (currentPlayer == 2) return player1Higher ? loseTextObj : winTextObj;
  return nullptr;
}

}  // namespace sky
