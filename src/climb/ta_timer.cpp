#include "climb/ta_timer.h"

#include <string>

#include "climb/ta_player_controller.h"
#include "platform/core/math_util.h"
#include "platform/ui/text.h"
#include "shell/menu_controller.h"

namespace sky {

namespace {
constexpr Color kHighlightColor{1.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

void TATimer::Describe(Fields& f) {
  f.Object("rabbitObj", rabbitObj_);
  f.Object("squirrelObj", squirrelObj_);
  f.Object("timerText1Obj", timerText1Obj_);
  f.Object("timerText2Obj", timerText2Obj_);
  f.Object("countDown1Obj", countDown1Obj_);
  f.Object("countDown2Obj", countDown2Obj_);
}

void TATimer::Start() {
  CopyCharactorNum();
  ActivateSelectedClimber();
  LookUpParts();
  StartSequence(CountDown());
}

void TATimer::CopyCharactorNum() { charactorNum_ = MenuController::charactorNum; }

// Both climbers are placed inactive; only the selected one runs.
void TATimer::ActivateSelectedClimber() {
  if (charactorNum_ == 1) rabbitObj_->SetActive(true);
  if (charactorNum_ == 2) squirrelObj_->SetActive(true);
}

void TATimer::LookUpParts() {
  timerText1_ = timerText1Obj_->text.get();
  timerText2_ = timerText2Obj_->text.get();
  LookUpCountDownTexts();
  LookUpClimbers<TAPlayerController>();
}

void TATimer::LookUpCountDownTexts() {
  countDownText1_ = countDown1Obj_->text.get();
  countDownText2_ = countDown2Obj_->text.get();
}

TAPlayerController* TATimer::SelectedClimber() const {
  if (charactorNum_ == 1) return rabbit_;
  if (charactorNum_ == 2) return squirrel_;
  return nullptr;
}

// ---- countdown ----

// "3", "2", "1", one second each; no text follows the "1".
Sequence TATimer::CountDown() {
  countDown1Obj_->SetActive(true);
  for (int32_t i = kCountFrom; i > 0; --i) {
    ShowCountDown(i);
    co_await Wait(1.0f);
    if (i == 1) EndCountDown();
  }
}

void TATimer::ShowCountDown(int32_t i) {
  countDownText1_->SetValue(std::to_string(i));
  countDownText2_->SetValue(std::to_string(i));
}

void TATimer::EndCountDown() {
  countDown1Obj_->SetActive(false);
  StartTimeLimit();
  if (TAPlayerController* climber = SelectedClimber()) climber->CanReady();
}

void TATimer::StartTimeLimit() {
  timerText1Obj_->SetActive(true);
  isReady_ = true;
}

// ---- time limit ----

void TATimer::Update() {
  if (!isReady_) return;
  CountTime();
  if (time_ > 0.0f) {
    ShowTime();
    HighlightLastSeconds();
  } else {
    TimeUp();
  }
}

// Pausing does not stop this: the pause screen costs playing time.
void TATimer::CountTime() { time_ -= DeltaTime(); }

// Nearest whole number, so the last half second shows "0" and nothing negative is shown.
void TATimer::ShowTime() {
  const std::string shown = std::to_string(RoundToInt(time_));
  timerText1_->SetValue(shown);
  timerText2_->SetValue(shown);
}

// The first frame with less than 3.5 seconds left (3.5 itself rounds to 4), once only.
void TATimer::HighlightLastSeconds() {
  if (RoundToInt(time_) != kHighlightAt || once_) return;
  const Vector2 scale = timerText1Obj_->LocalScale();
  timerText1Obj_->SetLocalScale(scale * kHighlightScale);
  timerText2_->SetColor(kHighlightColor);
  once_ = true;
}

// The texts keep the last value shown.
void TATimer::TimeUp() {
  isReady_ = false;
  if (TAPlayerController* climber = SelectedClimber()) climber->MoveCamera();
}

}  // namespace sky
