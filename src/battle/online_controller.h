#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/component.h"
#include "platform/net/room_listener.h"
#include "protocol/room_message.h"

namespace sky {

class InputField;
class RoomService;

// The menu's link to the room service. At scene start it connects; a random battle joins any
// waiting player's room or opens one named by a number from 0 to 999, a friend battle joins or
// opens the room named by the keyword. Alone in the room the menu shows its waiting display;
// with two players each device closes the room, stops handling incoming messages (they are held
// until the battle scene turns handling back on) and starts the lobby's way into "Multi".
class OnlineController : public Component, public RoomListener {
 public:
  static constexpr int kSendRate = 60;
  static constexpr int kRoomPlayers = 2;
  static constexpr int kRandomRoomNames = 1000;  // names "0" to "999"

  ~OnlineController() override;
  void Describe(Fields& f) override;
  void Start() override;
  void OnAppQuit() override;

  void JoinRandomRoom();
  void CreateRoom();
  void LeaveRoom();

  // RoomListener
  void OnJoinedRoom() override;
  void OnRoomOperationFailed(RoomOp op, int code, const std::string& message) override;
  void OnPlayerEntered(int actor) override;

  int32_t BattleMode() const { return battleMode; }

 private:
  void StartBattle();
  static void Show(SceneObject* obj, bool shown);

  SceneObject* fieldObj = nullptr;
  SceneObject* menuControllerObj = nullptr;
  SceneObject* menuButtonObj = nullptr;
  SceneObject* audioControllerObj = nullptr;
  SceneObject* warningTextObj = nullptr;
  SceneObject* multiBattleObj = nullptr;
  InputField* filedText = nullptr;
  RoomOptions roomOptions;
  RoomOptions roomOptionsForRandom;
  int32_t battleMode = 0;
  RoomService* rooms_ = nullptr;
};

}  // namespace sky
