/*
 * Carries out the on-screen buttons' operations by switching scene objects on and off, changing
 * scene, or handing the work to the climber or StorePage. Describe binds the objects and
 * operations; Start must then run before a pause, because it finds both climbers and copies the
 * menu's character number, from which SelectedClimber picks. PauseGame and BackToGame also branch
 * on isGameOver, which GameOver sets and nothing here clears.
 */
#include "climb/ta_button.h"

#include "climb/ta_player_controller.h"
#include "shell/charactor.h"
#include "shell/menu_controller.h"
#include "shell/names.h"
#include "shell/store_page.h"

namespace sky {

void TAButton::Describe(Fields& f) {
  f.Object("rabbitObj", rabbitObj, Fields::Need::Required);
  f.Object("squirrelObj", squirrelObj, Fields::Need::Required);
  f.Object("pauseButtonObj", pauseButtonObj);
  f.Object("timeUpButtonObj", timeUpButtonObj);
  f.Object("pauseScreenObj", pauseScreenObj);
  f.Object("scoreMessageObj", scoreMessageObj);
  f.Object("scoreObj", scoreObj);
  f.Object("bestScoreMessageObj", bestScoreMessageObj);
  f.Object("bestScoreObj", bestScoreObj);
  f.Object("newRecordObj", newRecordObj);
  f.Operation("PauseGame", [this] { PauseGame(); });
  f.Operation("BackToGame", [this] { BackToGame(); });
  f.Operation("Restart", [this] { Restart(); });
  f.Operation("BackToMenu", [this] { BackToMenu(); });
  f.Operation("Share", [this] { Share(); });
  f.Operation("Review", [this] { Review(); });
}

void TAButton::Start() {
  LookUpClimbers();
  charactorNum = MenuController::charactorNum(GetEngine());
}

void TAButton::LookUpClimbers() {
  rabbit = rabbitObj->GetComponent<TAPlayerController>();
  squirrel = squirrelObj->GetComponent<TAPlayerController>();
}

TAPlayerController* TAButton::SelectedClimber() const {
  return charactor::Pick(charactorNum, rabbit, squirrel);
}

void TAButton::PauseGame() {
  pauseButtonObj->SetActive(false);
  pauseScreenObj->SetActive(true);
  timeUpButtonObj->SetActive(false);
  if (isGameOver) HideResultTexts();
  // The climber's PauseGame is a toggle: isReady flips at once, isPaused a frame later. During a
  // run this call takes isReady from true to false and the same call in BackToGame takes it back,
  // so the two must alternate; a second pause in a row would let the climber move again.
  if (TAPlayerController* climber = SelectedClimber()) climber->PauseGame();
}

// The new-record mark is not brought back; the pause button is, also after the run.
void TAButton::BackToGame() {
  if (isGameOver) {
    timeUpButtonObj->SetActive(true);
    ShowResultTexts();
  }
  pauseButtonObj->SetActive(true);
  pauseScreenObj->SetActive(false);
  if (TAPlayerController* climber = SelectedClimber()) climber->PauseGame();
}

void TAButton::Restart() {
  sceneName = ActiveSceneName();
  LoadScene(sceneName);
}

void TAButton::BackToMenu() { LoadScene(names::kMenuScene); }

void TAButton::Share() { StorePage::Share(*this); }

void TAButton::Review() { StorePage::Review(*this); }

// The camera calls this as the finish starts, so the mark is already set before the sweep ends and
// the result panel opens.
void TAButton::GameOver() { isGameOver = true; }

void TAButton::HideResultTexts() {
  scoreMessageObj->SetActive(false);
  scoreObj->SetActive(false);
  bestScoreMessageObj->SetActive(false);
  bestScoreObj->SetActive(false);
  newRecordObj->SetActive(false);
}

void TAButton::ShowResultTexts() {
  scoreMessageObj->SetActive(true);
  scoreObj->SetActive(true);
  bestScoreMessageObj->SetActive(true);
  bestScoreObj->SetActive(true);
}

}  // namespace sky
