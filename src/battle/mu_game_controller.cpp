/*
 * Brings this device into the battle and decides whether the battle ends before it can be judged.
 * Start registers for room notifications and spawns one climber, chosen by who is master. After
 * that a leave, a lost connection or an overlong wait for the opponent's final place can each lead
 * to EndEarly. These paths share the flags isFinished and endedEarly_, and once either is set they
 * do nothing more.
 */
#include "battle/mu_game_controller.h"

#include "battle/mu_player_controller.h"
#include "battle/network_spawner.h"
#include "platform/net/room_service.h"
#include "shell/names.h"

namespace sky {

MUGameController::~MUGameController() {
  // The room service holds a plain pointer to this listener, so it has to be taken back before the
  // object goes.
  if (rooms_) rooms_->RemoveListener(this);
}

void MUGameController::Describe(Fields& f) {
  f.Object("player1TextObj", player1TextObj);
  f.Object("player2TextObj", player2TextObj);
  f.Object("winTextObj", winTextObj);
  f.Object("winMessageObj", winMessageObj);
  f.Object("timerObj", timerObj);
  f.Object("countDownObj", countDownObj);
  f.Object("puaseButtonObj", puaseButtonObj);
  f.Object("timeUpButtonObj", timeUpButtonObj);
  f.Object("lostMessageObj", lostMessageObj);
  f.Operation("FinishGame", [this] { FinishGame(); });
}

void MUGameController::Start() {
  rooms_ = GetRooms();
  if (!rooms_ || !rooms_->InRoom()) {
    Log("battle: this device is in no room");
    return;
  }
  // Registered before message handling is turned on, so that a notification let through by that
  // call already finds this listener.
  rooms_->AddListener(this);
  rooms_->SetMessageHandling(true);
  SceneObject* network = Find(names::kNetworkName);
  auto* spawner = network ? network->GetComponent<NetworkSpawner>() : nullptr;
  if (!spawner) {
    Log("battle: no network spawner");
    return;
  }
  if (rooms_->IsMasterClient()) {
    spawner->Create(kPlayer1, kPlayer1Start);
    StartSequence(DisplayPlayer1());
  } else {
    spawner->Create(kPlayer2, kPlayer2Start);
    StartSequence(DisplayPlayer2());
  }
}

Sequence MUGameController::DisplayPlayer1() { return DisplayLabel(player1TextObj); }

Sequence MUGameController::DisplayPlayer2() { return DisplayLabel(player2TextObj); }

Sequence MUGameController::DisplayLabel(SceneObject* label) {
  label->SetActive(true);
  co_await Wait(kLabelSeconds);
  label->SetActive(false);
}

// The climbers stop and the timer object goes at the same notification.
void MUGameController::OnPlayerLeft(int) {
  if (isFinished || endedEarly_ || CanBeJudged()) return;
  EndEarly(true, winMessageObj);
}

void MUGameController::OnDisconnected(const std::string&) {
  if (isFinished || endedEarly_ || CanBeJudged()) return;
  EndEarly(false, lostMessageObj);
}

// Sorted by ownership, not by tag: which tag belongs to this device's climber depends on which
// player it is. Either pointer stays null while its climber or component is not found.
std::pair<const MUPlayerController*, const MUPlayerController*> MUGameController::Climbers() const {
  const MUPlayerController* own = nullptr;
  const MUPlayerController* other = nullptr;
  for (const char* tag : {names::kPlayerTag, names::kOtherPlayerTag})
    if (SceneObject* o = FindWithTag(tag))
      if (auto* climber = o->GetComponent<MUPlayerController>()) (climber->IsMine() ? own : other) = climber;
  return {own, other};
}

// The two conditions differ on purpose: TimeIsUp holds as soon as the limit ends, while this
// device's own final place is measured two seconds later. A leave within those two seconds
// therefore changes nothing if the opponent's place has already come.
bool MUGameController::CanBeJudged() const {
  const auto [own, other] = Climbers();
  return own && other && own->TimeIsUp() && other->HasFinalPlace();
}

// The wait adds up only in frames where both climbers exist, this device's place is final and the
// opponent's is not. With a limit of 12 seconds, a place that arrives after 11 stops the count and
// the battle goes on to be judged.
void MUGameController::Update() {
  if (isFinished || endedEarly_) return;
  const auto [own, other] = Climbers();
  if (!own || !other || !own->HasFinalPlace() || other->HasFinalPlace()) return;
  heightWait_ += DeltaTime();
  if (heightWait_ > kOpponentHeightWait) EndEarly(true, winMessageObj);
}

void MUGameController::EndEarly(bool won, SceneObject* message) {
  // Set first and checked by each caller, so the ending runs at most once and a later notification
  // cannot swap the message shown.
  endedEarly_ = true;
  puaseButtonObj->SetActive(true);
  countDownObj->SetActive(false);
  timerObj->SetActive(false);
  if (won) winTextObj->SetActive(true);
  if (message) message->SetActive(true);
  if (timeUpButtonObj) timeUpButtonObj->SetActive(true);
}

}  // namespace sky
