#pragma once

#include <utility>

#include "platform/scene/component.h"
#include "platform/net/room_listener.h"

namespace sky {

// Starts the online battle on this device: turns the handling of the room's messages back on
// (held back since matchmaking), creates this device's climber as a network object ("Player1"
// on the room's master device on the left, "Player2" on the other on the right) and shows which
// player this device is for three seconds. An opponent who leaves before the battle can be
// judged hands this device the win at once, with the result panel; a connection lost before
// then ends the battle without a winner and says so. The battle can be judged once this
// device's time is up and the opponent's own final place has come: from then on the reveal
// runs to its end whatever happens to the room.
class MUPlayerController;

class MUGameController : public Component, public RoomListener {
 public:
  static constexpr Vector2 kPlayer1Start{-1.0f, 1.085f};
  static constexpr Vector2 kPlayer2Start{1.0f, 1.085f};
  static constexpr float kLabelSeconds = 3.0f;
  static constexpr const char* kPlayer1 = "Player1";
  static constexpr const char* kPlayer2 = "Player2";
  // An opponent still in the room whose final height has not come this long after this
  // device's own is not playing fair (a lost connection is given up on sooner): the win.
  static constexpr float kOpponentHeightWait = 12.0f;

  ~MUGameController() override;
  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  // The reveal has begun here (the camera has a final height): a leave changes nothing now.
  void FinishGame() { isFinished = true; }
  bool IsFinished() const { return isFinished; }

  // The battle ended here before it could be judged: no reveal follows.
  bool EndedEarly() const { return endedEarly_; }

  // RoomListener
  void OnPlayerLeft(int actor) override;
  void OnDisconnected(const std::string& reason) override;

 private:
  Sequence DisplayPlayer1();
  Sequence DisplayPlayer2();
  Sequence DisplayLabel(SceneObject* label);
  bool CanBeJudged() const;
  // This device's climber and the other's copy, by their tags (null before they exist).
  std::pair<const MUPlayerController*, const MUPlayerController*> Climbers() const;
  // Stops the climb here and shows `message` (and the win, if won) with the result panel.
  void EndEarly(bool won, SceneObject* message);

  SceneObject* player1TextObj = nullptr;
  SceneObject* player2TextObj = nullptr;
  SceneObject* winTextObj = nullptr;
  SceneObject* winMessageObj = nullptr;
  SceneObject* timerObj = nullptr;
  SceneObject* countDownObj = nullptr;
  SceneObject* puaseButtonObj = nullptr;
  SceneObject* timeUpButtonObj = nullptr;   // the result panel
  SceneObject* lostMessageObj = nullptr;    // the connection was lost
  bool isFinished = false;
  bool endedEarly_ = false;
  float heightWait_ = 0.0f;  // since this device's own final height, while the other's has not come
  RoomService* rooms_ = nullptr;
};

}  // namespace sky
