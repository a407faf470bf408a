#include "climb/ta_timer.h"

#include <string>

#include "climb/ta_player_controller.h"
#include "platform/base/math_util.h"
#include "platform/ui/text.h"
#include "shell/charactor.h"
#include "shell/menu_controller.h"

namespace sky {

namespace {
constexpr Color kHighlightColor{1.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

void TATimer::Describe(Fields& f) {
  f.Object("rabbitObj", rabbitObj, Fields::Need::Required);
  f.Object("squirrelObj", squirrelObj, Fields::Need::Required);
  DescribeModeFields(f);
}

void TATimer::DescribeModeFields(Fields& f) {
  f.ObjectWith<Text>("timerText1Obj", timerText1Obj);
  f.ObjectWith<Text>("timerText2Obj", timerText2Obj);
  f.ObjectWith<Text>("countDown1Obj", countDown1Obj);
  f.ObjectWith<Text>("countDown2Obj", countDown2Obj);
}

void TATimer::Start() {
  CopyCharactorNum();
  ActivateSelectedClimber();
  LookUpParts();
  StartSequence(CountDown());
}

void TATimer::CopyCharactorNum() { charactorNum = MenuController::charactorNum(GetEngine()); }

// Both climbers are placed inactive; only the selected one runs.
void TATimer::ActivateSelectedClimber() {
  if (SceneObject* climber = charactor::Pick(charactorNum, rabbitObj, squirrelObj))
    climber->SetActive(true);
}

void TATimer::LookUpParts() {
  timerText1 = timerText1Obj->GetPart<Text>();
  timerText2 = timerText2Obj->GetPart<Text>();
  LookUpCountDownTexts();
  LookUpClimbers<TAPlayerController>();
}

void TATimer::LookUpCountDownTexts() {
  countDownText1 = countDown1Obj->GetPart<Text>();
  countDownText2 = countDown2Obj->GetPart<Text>();
}

TAPlayerController* TATimer::SelectedClimber() const {
  return charactor::Pick(charactorNum, rabbit, squirrel);
}

// ---- countdown ----

// "3", "2", "1", one second each; no text follows the "1".
Sequence TATimer::CountDown() {
  countDown1Obj->SetActive(true);
  for (int32_t i = kCountFrom; i > 0; --i) {
    ShowCountDown(i);
    co_await Wait(1.0f);
    if (i == 1) EndCountDown();
  }
}

void TATimer::ShowCountDown(int32_t i) {
  countDownText1->SetValue(std::to_string(i));
  countDownText2->SetValue(std::to_string(i));
}

void TATimer::EndCountDown() {
  countDown1Obj->SetActive(false);
  StartTimeLimit();
  if (TAPlayerController* climber = SelectedClimber()) climber->CanReady();
}

void TATimer::StartTimeLimit() {
  timerText1Obj->SetActive(true);
  isReady = true;
}

// ---- time limit ----

void TATimer::Update() {
  if (!isReady) return;
  CountTime();
  if (time > 0.0f) {
    ShowTime();
    HighlightLastSeconds();
  } else {
    TimeUp();
  }
}

// Pausing does not stop this: the pause screen costs playing time.
void TATimer::CountTime() { time -= DeltaTime(); }

// Nearest whole number, so the last half second shows "0" and nothing negative is shown.
void TATimer::ShowTime() {
  const std::string shown = std::to_string(RoundToInt(time));
  timerText1->SetValue(shown);
  timerText2->SetValue(shown);
}

// The first frame with less than 3.5 seconds left (3.5 itself rounds to 4), once only.
void TATimer::HighlightLastSeconds() {
  if (RoundToInt(time) != HighlightAt() || once) return;
  const Vector2 scale = timerText1Obj->LocalScale();
  timerText1Obj->SetLocalScale(scale * kHighlightScale);
  timerText2->SetColor(kHighlightColor);
  once = true;
}

// The texts keep the last value shown.
void TATimer::TimeUp() {
  isReady = false;
  if (TAPlayerController* climber = SelectedClimber()) climber->MoveCamera();
}

}  // namespace sky
