#pragma once

#include "platform/scene/component.h"
#include "platform/net/room_listener.h"

namespace sky {

// Starts the online battle on this device: turns the handling of the room's messages back on
// (held back since matchmaking), creates this device's climber as a network object ("Player1"
// on the room's master device on the left, "Player2" on the other on the right) and shows which
// player this device is for three seconds. An opponent who leaves before this device's result
// reveal has begun hands this device the win at once.
class MUGameController : public Component, public RoomListener {
 public:
  static constexpr Vector2 kPlayer1Start{-1.0f, 1.085f};
  static constexpr Vector2 kPlayer2Start{1.0f, 1.085f};
  static constexpr float kLabelSeconds = 3.0f;
  static constexpr const char* kPlayer1 = "Player1";
  static constexpr const char* kPlayer2 = "Player2";

  ~MUGameController() override;
  void Describe(Fields& f) override;
  void Start() override;

  // The reveal has begun here (the camera has a final height): a leave changes nothing now.
  void FinishGame() { isFinished = true; }
  bool IsFinished() const { return isFinished; }

  // RoomListener
  void OnPlayerLeft(int actor) override;

 private:
  Sequence DisplayPlayer1();
  Sequence DisplayPlayer2();
  Sequence DisplayLabel(SceneObject* label);

  SceneObject* player1TextObj = nullptr;
  SceneObject* player2TextObj = nullptr;
  SceneObject* winTextObj = nullptr;
  SceneObject* winMessageObj = nullptr;
  SceneObject* timerObj = nullptr;
  SceneObject* countDownObj = nullptr;
  SceneObject* puaseButtonObj = nullptr;
  bool isFinished = false;
  RoomService* rooms_ = nullptr;
};

}  // namespace sky
