/*
 * Runs the battle's clock on this device, from waiting for the climbers to stopping them. Update
 * polls until both tags are found and then starts the countdown once. StartTimeLimit looks the two
 * climbers up and releases them, and TimeUp ends the same two through the pointers kept from
 * there.
 */
#include "battle/mu_timer.h"

#include "battle/mu_player1_controller.h"
#include "battle/mu_player2_controller.h"
#include "platform/ui/text.h"
#include "shell/names.h"
#include "shell/se_controller.h"

namespace sky {

void MUTimer::Describe(Fields& f) {
  f.ObjectWith<Text>("timerText1Obj", timerText1Obj);
  f.ObjectWith<Text>("timerText2Obj", timerText2Obj);
  f.ObjectWith<Text>("countDownText1Obj", countDown1Obj);
  f.ObjectWith<Text>("countDownText2Obj", countDown2Obj);
  f.Object("seControllerObj", seControllerObj, Fields::Need::Required);
}

void MUTimer::Start() { LookUpParts(); }

void MUTimer::LookUpParts() {
  timerText1 = timerText1Obj->GetPart<Text>();
  timerText2 = timerText2Obj->GetPart<Text>();
  LookUpCountDownTexts();
  seController = seControllerObj->GetComponent<SEController>();
}

void MUTimer::Update() {
  LookForClimbers();
  TATimer::Update();
}

// The first look after 0.1 s that finds both starts the countdown.
void MUTimer::LookForClimbers() {
  multiTime += DeltaTime();
  // The flag keeps a second countdown from starting. Until it is set, multiTime goes back to zero
  // after each look, so a failed look costs another 0.1 s.
  if (multiTime <= kLookEvery || countDownStarted) return;
  if (BothClimbersSeen()) {
    if (seController) seController->PlayCountDown();
    StartSequence(CountDown());
    countDownStarted = true;
  }
  multiTime = 0.0f;
}

bool MUTimer::BothClimbersSeen() const {
  return FindWithTag(names::kPlayerTag) && FindWithTag(names::kOtherPlayerTag);
}

// When the "1" disappears: both climbers go, then the time display and the limit.
void MUTimer::StartTimeLimit() {
  SceneObject* one = FindWithTag(names::kPlayerTag);
  SceneObject* two = FindWithTag(names::kOtherPlayerTag);
  // The tags tell player 1 from player 2, not own from other, so each lookup can ask for its exact
  // class on both devices.
  player1 = one ? one->GetComponent<MUPlayer1Controller>() : nullptr;
  player2 = two ? two->GetComponent<MUPlayer2Controller>() : nullptr;
  isReady = true;
  if (player1) player1->CanReady();
  if (player2) player2->CanReady();
  timerText1Obj->SetActive(true);
}

// Both copies are ended here: after its delay the owned one measures and sends its place, while
// the other reports once its owner's place has come.
void MUTimer::TimeUp() {
  isReady = false;
  if (player1) player1->MoveCamera();
  if (player2) player2->MoveCamera();
}

}  // namespace sky
