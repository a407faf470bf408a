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
// waiting player's room, or else joins or opens the first random room ("r:0", "r:1", ...) that
// has a place, so that two players who search at the same moment meet in the same room; a
// friend battle joins or opens the room named by the keyword ("k:" and the keyword). Alone in
// the room the menu shows its waiting display; with two players each device closes the room,
// stops handling incoming messages (they are held until the battle scene turns handling back on)
// and starts the lobby's way into "Multi". A request made while not connected connects first
// and is made once the server has answered; what goes wrong is said in the lobby's message.
class OnlineController : public Component, public RoomListener {
 public:
  static constexpr int kSendRate = 60;
  static constexpr int kRoomPlayers = 2;
  static constexpr int kRandomRoomNames = 1000;  // "r:0" to "r:999"

  // What the lobby's message says.
  static constexpr const char* kConnecting = "サーバーに つないでいます…";
  static constexpr const char* kUnreachable = "サーバーに つながりませんでした\nもどって もういちど ためしてね";
  static constexpr const char* kEmptyKeyword = "あいことばを 入れてね";
  static constexpr const char* kUndrawableKeyword = "えもじは あいことばに つかえないよ";
  static constexpr const char* kKeywordRoomFull = "その あいことばの へやは まんいんだよ";
  static constexpr const char* kNoRoom = "いまは へやが いっぱいです\nしばらくして ためしてね";

  ~OnlineController() override;
  void Describe(Fields& f) override;
  void Start() override;
  void OnAppQuit() override;

  void JoinRandomRoom();
  void CreateRoom();
  void LeaveRoom();

  // RoomListener
  void OnConnectedToServer() override;
  void OnDisconnected(const std::string& reason) override;
  void OnJoinedRoom() override;
  void OnRoomOperationFailed(RoomOp op, int code, const std::string& message) override;
  void OnPlayerEntered(int actor) override;

  int32_t BattleMode() const { return battleMode; }

 private:
  enum class Request { None, Random, Friend };

  // Makes the request now if the service is ready, or connects and makes it once it is.
  void Ask(Request request);
  void AskNow(Request request);
  void TryRandomRoom(int number);
  void StartBattle();
  void Say(const std::string& message);
  static void Show(SceneObject* obj, bool shown);

  SceneObject* fieldObj = nullptr;
  SceneObject* menuControllerObj = nullptr;
  SceneObject* menuButtonObj = nullptr;
  SceneObject* audioControllerObj = nullptr;
  SceneObject* warningTextObj = nullptr;
  SceneObject* multiBattleObj = nullptr;
  SceneObject* messageTextObj = nullptr;
  InputField* filedText = nullptr;
  RoomOptions roomOptions;
  RoomOptions roomOptionsForRandom;
  int32_t battleMode = 0;
  RoomService* rooms_ = nullptr;
  Request pending_ = Request::None;  // waits for the connection
  std::string keyword_;              // of the friend battle asked for
  int randomRoom_ = 0;               // the random room tried last
};

}  // namespace sky
