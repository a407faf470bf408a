#include "battle/online_controller.h"

#include "platform/base/random.h"
#include "platform/net/room_service.h"
#include "platform/ui/input_field.h"
#include "shell/menu_button.h"
#include "shell/menu_controller.h"
#include "shell/names.h"
#include "shell/se_controller.h"

namespace sky {

OnlineController::~OnlineController() {
  if (rooms_) rooms_->RemoveListener(this);
}

void OnlineController::Describe(Fields& f) {
  f.Object("fieldObj", fieldObj);
  f.Object("menuControllerObj", menuControllerObj);
  f.Object("menuButtonObj", menuButtonObj);
  f.Object("audioControllerObj", audioControllerObj);
  f.Object("warningTextObj", warningTextObj);
  f.Object("multiBattleObj", multiBattleObj);
  f.Operation("JoinRandomRoom", [this] { JoinRandomRoom(); });
  f.Operation("CreateRoom", [this] { CreateRoom(); });
  f.Operation("LeaveRoom", [this] { LeaveRoom(); });
}

// The controls work at once; a request made before the connection is ready is refused by the
// service. A menu loaded again keeps the connection there is.
void OnlineController::Start() {
  rooms_ = GetRooms();
  if (rooms_) {
    rooms_->AddListener(this);
    rooms_->Connect();
    rooms_->SetSendRate(kSendRate);
  }
  roomOptions = {.maxPlayers = kRoomPlayers, .visible = false, .open = true};
  roomOptionsForRandom = {.maxPlayers = kRoomPlayers, .visible = true, .open = true};
  filedText = fieldObj ? fieldObj->inputField.get() : nullptr;
  if (filedText) filedText->SetValue("");
}

void OnlineController::JoinRandomRoom() {
  if (rooms_) rooms_->JoinRandomRoom();
  battleMode = 2;
}

// No room for a random search yet: open one under a random number and wait there.
void OnlineController::OnRoomOperationFailed(RoomOp op, int, const std::string&) {
  if (op != RoomOp::JoinRandom || !rooms_) return;
  rooms_->Connect();
  rooms_->CreateRoom(std::to_string(GetRandom().Range(0, kRandomRoomNames)), roomOptionsForRandom);
  battleMode = 2;
}

void OnlineController::CreateRoom() {
  if (rooms_) {
    rooms_->Connect();
    rooms_->JoinOrCreateRoom(filedText ? filedText->Value() : "", roomOptions);
  }
  battleMode = 1;
}

void OnlineController::LeaveRoom() {
  if (rooms_) rooms_->LeaveRoom(true);
  LoadScene(names::kMenuScene);
}

void OnlineController::OnAppQuit() {
  LoadScene(names::kMenuScene);
  if (rooms_) rooms_->LeaveRoom(true);
}

void OnlineController::OnJoinedRoom() {
  if (audioControllerObj)
    if (auto* se = audioControllerObj->GetComponent<SEController>()) se->PlayCharactor();
  if (menuButtonObj)
    if (auto* button = menuButtonObj->GetComponent<MenuButton>()) button->SelectMulti();
  Show(multiBattleObj, false);
  const int count = rooms_->PlayerCount();
  if (count == 1) {
    if (menuControllerObj)
      if (auto* menu = menuControllerObj->GetComponent<MenuController>())
        menu->StartWaiting(battleMode, filedText ? filedText->Value() : "");
    Show(warningTextObj, false);
  } else if (count == kRoomPlayers) {
    StartBattle();
    Show(warningTextObj, false);
  }
}

void OnlineController::OnPlayerEntered(int) {
  if (rooms_->PlayerCount() == kRoomPlayers) StartBattle();
}

// From here until the battle scene starts, what the opponent sends is held back.
void OnlineController::StartBattle() {
  rooms_->SetMessageHandling(false);
  rooms_->SetOpen(false);
  if (menuControllerObj)
    if (auto* menu = menuControllerObj->GetComponent<MenuController>())
      menu->StartMulti(battleMode);
}

void OnlineController::Show(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace sky
