#include "battle/online_controller.h"

#include "battle/room_names.h"
#include "platform/net/room_service.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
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
  f.Object("messageTextObj", messageTextObj);
  f.Operation("JoinRandomRoom", [this] { JoinRandomRoom(); });
  f.Operation("CreateRoom", [this] { CreateRoom(); });
  f.Operation("LeaveRoom", [this] { LeaveRoom(); });
}

// The controls work at once; a request made before the connection is ready waits for it. A
// menu loaded again keeps the connection there is, or connects again after a lost one.
void OnlineController::Start() {
  rooms_ = GetRooms();
  if (rooms_) {
    rooms_->AddListener(this);
    rooms_->Connect();
    rooms_->SetSendRate(kSendRate);
  }
  roomOptions = {.maxPlayers = kRoomPlayers, .visible = false, .open = true};
  roomOptionsForRandom = {.maxPlayers = kRoomPlayers, .visible = true, .open = true};
  filedText = fieldObj ? fieldObj->GetPart<InputField>() : nullptr;
  if (filedText) filedText->SetValue("");
}

void OnlineController::JoinRandomRoom() {
  battleMode = 2;
  Ask(Request::Random);
}

void OnlineController::CreateRoom() {
  battleMode = 1;
  const std::string keyword = filedText ? filedText->Value() : "";
  switch (RoomNames::Check(keyword)) {
    case RoomNames::KeywordProblem::Empty: return Say(kEmptyKeyword);
    case RoomNames::KeywordProblem::CannotBeDrawn: return Say(kUndrawableKeyword);
    case RoomNames::KeywordProblem::None: break;
  }
  keyword_ = keyword;
  Ask(Request::Friend);
}

void OnlineController::Ask(Request request) {
  if (!rooms_ || rooms_->InRoom()) return;
  if (rooms_->IsConnectedAndReady()) return AskNow(request);
  // Refused while a connection is under way: its answer comes anyway.
  if (!rooms_->Connect() && !rooms_->IsConnecting()) return Say(kUnreachable);
  pending_ = request;
  Say(kConnecting);
}

void OnlineController::AskNow(Request request) {
  Say("");
  if (request == Request::Random) rooms_->JoinRandomRoom();
  else rooms_->JoinOrCreateRoom(RoomNames::Keyword(keyword_), roomOptions);
}

void OnlineController::OnConnectedToServer() {
  const Request request = std::exchange(pending_, Request::None);
  if (request != Request::None) AskNow(request);
}

void OnlineController::OnDisconnected(const std::string&) {
  if (std::exchange(pending_, Request::None) != Request::None) Say(kUnreachable);
}

// No waiting player: join the first random room that has a place, or open it. Every searcher
// tries the same names in the same order and the server joins or creates each name in one
// step, so two searchers who both found nobody end up in one room, whatever their timing.
void OnlineController::OnRoomOperationFailed(RoomOp op, int code, const std::string&) {
  if (!rooms_) return;
  if (code == kServerFull) return Say(kNoRoom);
  if (op == RoomOp::JoinRandom && code == kNoMatch) return TryRandomRoom(0);
  if (op != RoomOp::JoinOrCreate || code != kRoomFull) return;
  if (battleMode == 1) return Say(kKeywordRoomFull);
  TryRandomRoom(randomRoom_ + 1);
}

void OnlineController::TryRandomRoom(int number) {
  if (number >= kRandomRoomNames) return Say(kNoRoom);
  randomRoom_ = number;
  rooms_->JoinOrCreateRoom(RoomNames::Random(number), roomOptionsForRandom);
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
  Say("");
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

void OnlineController::Say(const std::string& message) {
  if (!messageTextObj) return;
  if (messageTextObj->GetPart<Text>()) messageTextObj->GetPart<Text>()->SetValue(message);
  messageTextObj->SetActive(!message.empty());
}

void OnlineController::Show(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace sky
