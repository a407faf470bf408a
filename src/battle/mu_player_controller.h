#pragma once
#include <array>
#include <string>
#include <vector>

#include "climb/ta_player_controller.h"
#include "platform/net/room_listener.h"

namespace sky {

class MUCameraController;
class MUScaffoldGenerator;
class NetworkView;

// A climber of the online battle. Both devices hold a copy of each climber: the owned copy reads
// this device's gestures and announces every jump and drop to the other device by a remote call
// of the same name, and streams its position while it stands; the other copy replays the calls
// with the same physics and takes its position from the stream. It is the Time Attack climber
// with these differences: gestures only on the owned copy; every landing counts whatever the
// grounded flag, and a landing on a fresh platform (tag "Scaffold", then "Score") asks for the
// next one; the camera follows the owned copy only; no enemy hit, no pause; the end reports the
// position to the battle camera two seconds later. A jump hides the first child, a landing
// shows it. What differs between player 1 and player 2 is one Side row.
class MUPlayerController : public TAPlayerController, public RoomListener {
 public:
  static constexpr float kReportDelay = 2.0f;

  // The points in which the two players' climbers differ.
  struct Side {
    int number;  // 1 or 2
    // The remote calls of JumpRight, JumpLeft, JumpUp and Down, in the order of Move.
    std::array<const char*, 4> calls;
    bool asksFirstPlatform;     // the owned copy places the battle's first platform
    bool readsStreamInAir;      // the remote copy takes stream values also while in the air
    void (MUCameraController::*report)(Vector2 position, bool current);  // the final height
  };

  ~MUPlayerController() override;
  void Describe(Fields& f) override;
  void Start() override;
  void OnCollisionEnter(const Contact& contact) override;
  void OnTriggerEnter(SceneObject& other) override;
  void OnTriggerExit(SceneObject& other) override;
  void OnAppPaused(bool paused) override;
  void OnAppQuit() override;

  void CanReady() override;
  void MoveCamera() override;
  // A remote call by its name: replays the owner's jump or drop on a copy this device does not
  // own; on the owned copy it does nothing.
  void ReceiveCall(const std::string& method);

  // RoomListener
  void OnPlayerLeft(int actor) override;

  bool IsMine() const;
  Vector2 PlayerPos() const { return playerPos; }
  const Side& GetSide() const { return side_; }

  // The state stream: the owner's value while it stands (empty in the air), and the other
  // copy's reading of one.
  std::vector<float> WriteStream();
  void ReadStream(const std::vector<float>& values);

 protected:
  explicit MUPlayerController(const Side& side);

  bool HandlesGestures() const override { return IsMine(); }
  void AfterMove(Move move) override;
  void AimCamera() override;
  void LookUpCamera() override;
  void FinishRun() override;

 private:
  void LookUpBattleParts();
  void ReplayJump(Move move);
  void ReplayDrop();
  void TakePlatform(SceneObject& platform);
  void ShowFirstChild(bool shown);
  void LeaveBattle();
  Sequence ReportPosition();

  Side side_;
  MUCameraController* muCamera = nullptr;
  MUScaffoldGenerator* muScaffoldGenerator = nullptr;
  NetworkView* networkView = nullptr;
  RoomService* rooms_ = nullptr;
  Vector2 playerPos;
};

}  // namespace sky
