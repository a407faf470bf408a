#include "battle/mu_camera_controller.h"

#include "battle/mu_game_controller.h"
#include "platform/base/math_util.h"
#include "platform/gfx/sprite.h"
#include "platform/ui/text.h"

namespace sky {

void MUCameraController::Describe(Fields& f) {
  f.Object("gameControllerObj", gameControllerObj);
  f.ObjectWith<Sprite>("night_BackGroundObj", Night_BackGround);
  f.Object("mountain_BackGroundObj", Mountain_BackGround);
  f.Object("timerTextObj", timerTextObj);
  f.Object("timeUpButtonObj", timeUpButtonObj);
  f.Object("winTextObj", winTextObj);
  f.Object("loseTextObj", loseTextObj);
  f.Object("drawObj", drawObj);
  f.Object("player1HeightTextObj", player1HeightTextObj);
  f.Object("player2HeightTextObj", player2HeightTextObj);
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
  Report(player1Pos, reported1_, position, current, 1);
}

void MUCameraController::GetPlayer2Pos(Vector2 position, bool current) {
  Report(player2Pos, reported2_, position, current, 2);
}

// The heights are the owners' own final places, which reach the two devices at different
// moments; the reveal waits for both, so that both devices decide from the same two numbers.
// A battle that has already ended here (the opponent left, the connection was lost) has no
// reveal.
void MUCameraController::Report(float& height, bool& reported, Vector2 position, bool current,
                                int32_t number) {
  auto* game = gameControllerObj->GetComponent<MUGameController>();
  if (reported || (game && game->EndedEarly())) return;
  reported = true;
  height = position.y + kEndOffset;
  if (current) currentPlayer = number;
  if (!HasBothHeights()) return;
  if (game) game->FinishGame();
  timerTextObj->SetActive(false);
  isReady = true;
  PlaceView(time);
  ResetBackGround();
  StartSequence(Camera());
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
  ShowHeight(player1HeightTextObj, "1P", player1Pos);
  ShowHeight(player2HeightTextObj, "2P", player2Pos);
  timeUpButtonObj->SetActive(true);
  once = true;
}

// "1P 35": the height the view panned to, as a whole number.
void MUCameraController::ShowHeight(SceneObject* label, const char* player, float height) {
  if (!label || !label->GetPart<Text>()) return;
  label->GetPart<Text>()->SetValue(std::string(player) + " " + std::to_string(static_cast<int>(RoundHalfEven(height))));
}

SceneObject* MUCameraController::ResultDisplay() const {
  if (winner == 0.0f) return drawObj;
  const bool player1Higher = winner > 0.0f;
  if (currentPlayer == 1) return player1Higher ? winTextObj : loseTextObj;
  if (currentPlayer == 2) return player1Higher ? loseTextObj : winTextObj;
  return nullptr;
}

}  // namespace sky
