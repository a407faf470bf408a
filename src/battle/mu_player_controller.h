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
//
// The other copy can drift from its owner (each device has its own eagles, the stream loses
// values), so the owner also reports, reliably, every place it comes to stand (a landing call),
// and at the end the final place it measured (a finish call): a landing report snaps the copy,
// and both devices judge the battle from the owners' own final places. Stream values and
// landing reports carry how many moves the owner had made, and a copy takes only those that
// belong to the moves it has replayed, so a late value never pulls it back out of a jump.
class MUPlayerController : public TAPlayerController, public RoomListener {
 public:
  static constexpr float kReportDelay = 2.0f;

  // The points in which the two players' climbers differ.
  struct Side {
    int number;  // 1 or 2
    // The remote calls of JumpRight, JumpLeft, JumpUp and Down, in the order of Move.
    std::array<const char*, 4> calls;
    const char* landCall;    // the owner stands: x, y, moves made
    const char* finishCall;  // the owner's final place: x, y
    bool asksFirstPlatform;     // the owned copy places the battle's first platform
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
  // A remote call by its name: replays the owner's jump or drop, or takes its landing or final
  // place, on a copy this device does not own; on the owned copy it does nothing.
  void ReceiveCall(const std::string& method, const std::vector<float>& values = {});

  // RoomListener
  void OnPlayerLeft(int actor) override;
  void OnDisconnected(const std::string& reason) override;

  bool IsMine() const;
  Vector2 PlayerPos() const { return playerPos; }
  int Moves() const { return moves_; }
  // The owner's final place, as the owner measured it (on the owned copy, once reported).
  bool HasFinalPlace() const { return hasFinal_; }
  // This device's time limit has ended this climber.
  bool TimeIsUp() const { return timeUp_; }
  Vector2 FinalPlace() const { return final_; }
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
  void TakeLanding(const std::vector<float>& values);
  void TakeFinalPlace(const std::vector<float>& values);
  // The copy stands where its owner stands.
  void Snap(Vector2 at);
  void ReportFinalPlace();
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
  int moves_ = 0;            // jumps and drops made (owned) or replayed (other copy)
  bool hasFinal_ = false;    // final_ holds the owner's final place
  Vector2 final_;
  bool reportDue_ = false;   // this device's two seconds after the end have passed
  bool reported_ = false;
  bool timeUp_ = false;
};

}  // namespace sky
