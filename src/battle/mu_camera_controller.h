#pragma once
#include <cstdint>

#include "climb/ta_camera_controller.h"

namespace sky {

class MUGameController;

// The view of an online battle. While the battle lasts it follows this device's own climber and
// moves the backdrop exactly as the Time Attack camera does, with the battle's tuning row. When
// both climbers have reported their final heights (each as its owner measured it) it decides the winner from the difference
// (nearest whole number, halves to even), drops to the bottom of the column, pans up to the
// lower climber, pauses, pans on to the higher one and shows win, lose or draw with the result
// panel. A press during the pans switches between normal and fast panning.
class MUCameraController : public TACameraController {
 public:
  // The Time Attack camera's following and backdrop; the reveal replaces its finish, so only the
  // pans' speed is the battle's own.
  static constexpr Tuning kBattle{
      .mountainDivisor = kTimeAttack.mountainDivisor,
      .night = kTimeAttack.night,
      .darkNight = std::nullopt,
      .normalSweepSpeed = 13.0f,
      .followOnDelay = 0.0f,
      .counterDelay = 0.0f,
      .sweepDelay = 0.0f,
  };
  static constexpr float kDecideDelay = 0.5f;  // waited twice after a report
  static constexpr float kPanPause = 0.5f;

  MUCameraController() : TACameraController(kBattle) {}

  void Describe(Fields& f) override;
  void Update() override;

  // The final heights, two seconds after the time is up; `current` is true on the device that
  // owns that climber.
  void GetPlayer1Pos(Vector2 position, bool current);
  void GetPlayer2Pos(Vector2 position, bool current);

  int32_t CurrentPlayer() const { return currentPlayer; }
  float Winner() const { return winner; }
  int32_t Count() const { return count; }
  bool Once() const { return once; }
  bool TillPlayer1() const { return tillPlayer1; }
  bool TillPlayer2() const { return tillPlayer2; }
  float Player1Pos() const { return player1Pos; }
  float Player2Pos() const { return player2Pos; }
  bool HasBothHeights() const { return reported1_ && reported2_; }

 protected:
  // The battle's buttons are not a climb's; nothing of the finish that needs them runs here.
  TAButton* LookUpButton() override { return nullptr; }
  // The platforms of a battle are network objects of both devices.
  bool ShelvesPlatforms() const override { return false; }

 private:
  // One climber's report: its final height goes to `height`.
  void Report(float& height, bool& reported, Vector2 position, bool current, int32_t number);
  static void ShowHeight(SceneObject* label, const char* player, float height);
  // Per-frame steps after the following, in the order Update() calls them.
  void PanToPlayer1();
  void ShowResult();
  void PanToPlayer2();
  // Rises to `height`; once there, ends this pan and starts the pause before the other one.
  void Pan(bool& till, float height, Sequence (MUCameraController::*next)());
  SceneObject* ResultDisplay() const;

  Sequence Camera();
  Sequence MoveToPlayer1Pos();
  Sequence MoveToPlayer2Pos();

  SceneObject* gameControllerObj = nullptr;
  SceneObject* timeUpButtonObj = nullptr;
  SceneObject* winTextObj = nullptr;
  SceneObject* loseTextObj = nullptr;
  SceneObject* drawObj = nullptr;
  SceneObject* player1HeightTextObj = nullptr;  // on the result panel
  SceneObject* player2HeightTextObj = nullptr;
  int32_t count = 0;
  bool once = false;
  int32_t currentPlayer = 0;
  float winner = 0.0f;
  bool tillPlayer1 = false;
  bool tillPlayer2 = false;
  float player1Pos = 0.0f;
  float player2Pos = 0.0f;
  bool reported1_ = false;
  bool reported2_ = false;
};

}  // namespace sky
