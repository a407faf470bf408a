#include "climb/ta_button.h"

#include "climb/ta_player_controller.h"
#include "platform/core/settings.h"
#include "platform/system/system_services.h"
#include "shell/menu_controller.h"
#include "shell/names.h"

namespace sky {

void TAButton::Describe(Fields& f) {
  f.Object("rabbitObj", rabbitObj_);
  f.Object("squirrelObj", squirrelObj_);
  f.Object("pauseButtonObj", pauseButtonObj_);
  f.Object("timeUpButtonObj", timeUpButtonObj_);
  f.Object("pauseScreenObj", pauseScreenObj_);
  f.Object("scoreMessageObj", scoreMessageObj_);
  f.Object("scoreObj", scoreObj_);
  f.Object("bestScoreMessageObj", bestScoreMessageObj_);
  f.Object("bestScoreObj", bestScoreObj_);
  f.Object("newRecordObj", newRecordObj_);
  f.Operation("PauseGame", [this] { PauseGame(); });
  f.Operation("BackToGame", [this] { BackToGame(); });
  f.Operation("Restart", [this] { Restart(); });
  f.Operation("BackToMenu", [this] { BackToMenu(); });
  f.Operation("Share", [this] { Share(); });
  f.Operation("Review", [this] { Review(); });
}

void TAButton::Start() {
  LookUpClimbers();
  charactorNum_ = MenuController::charactorNum;
}

void TAButton::LookUpClimbers() {
  rabbit_ = rabbitObj_->GetComponent<TAPlayerController>();
  squirrel_ = squirrelObj_->GetComponent<TAPlayerController>();
}

TAPlayerController* TAButton::SelectedClimber() const {
  if (charactorNum_ == 1) return rabbit_;
  if (charactorNum_ == 2) return squirrel_;
  return nullptr;
}

void TAButton::PauseGame() {
  pauseButtonObj_->SetActive(false);
  pauseScreenObj_->SetActive(true);
  timeUpButtonObj_->SetActive(false);
  if (isGameOver_) HideResultTexts();
  if (TAPlayerController* climber = SelectedClimber()) climber->PauseGame();
}

// The new-record mark is not brought back; the pause button is, also after the run.
void TAButton::BackToGame() {
  if (isGameOver_) {
    timeUpButtonObj_->SetActive(true);
    ShowResultTexts();
  }
  pauseButtonObj_->SetActive(true);
  pauseScreenObj_->SetActive(false);
  if (TAPlayerController* climber = SelectedClimber()) climber->PauseGame();
}

void TAButton::Restart() {
  sceneName_ = ActiveSceneName();
  LoadScene(sceneName_);
}

void TAButton::BackToMenu() { LoadScene(names::kMenuScene); }

void TAButton::Share() { GetSystem().Share(kShareText, GetSettings().Get(Settings::kStoreUrl)); }

void TAButton::Review() { GetSystem().OpenAddress(GetSettings().Get(Settings::kStoreUrl)); }

void TAButton::GameOver() { isGameOver_ = true; }

void TAButton::HideResultTexts() {
  scoreMessageObj_->SetActive(false);
  scoreObj_->SetActive(false);
  bestScoreMessageObj_->SetActive(false);
  bestScoreObj_->SetActive(false);
  newRecordObj_->SetActive(false);
}

void TAButton::ShowResultTexts() {
  scoreMessageObj_->SetActive(true);
  scoreObj_->SetActive(true);
  bestScoreMessageObj_->SetActive(true);
  bestScoreObj_->SetActive(true);
}

}  // namespace sky
