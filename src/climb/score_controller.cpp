#include "climb/score_controller.h"

#include <string>

#include "platform/scene/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/text.h"
#include "services/ranking_controller.h"
#include "shell/names.h"
#include "shell/pref_keys.h"
#include "shell/se_controller.h"

namespace sky {

void ScoreController::Describe(Fields& f) {
  f.ObjectWith<Text>("scoreTextObj", scoreTextObj);
  f.ObjectWith<Text>("scoreText_BlackObj", scoreText_BlackObj);
  f.Object("seControllerObj", seControllerObj, Fields::Need::Required);
  f.Object("rankingControllerObj", rankingControllerObj);
  f.Object("scoreMessageObj", scoreMessageObj, Fields::Need::Required);
  f.Object("bestScoreMessageObj", bestScoreMessageObj, Fields::Need::Required);
  f.ObjectWith<Text>("score1TextObj", score1TextObj);
  f.ObjectWith<Text>("score2TextObj", score2TextObj);
  f.ObjectWith<Text>("bestScore1TextObj", bestScore1TextObj);
  f.ObjectWith<Text>("bestScore2TextObj", bestScore2TextObj);
  f.Object("newRecordObj", newRecordObj, Fields::Need::Required);
  f.Operation("SaveBestScore", [this] { SaveBestScore(); });
  f.Operation("DisplayScore", [this] { DisplayScore(); });
}

// Runs when the camera activates the counter at the finish, not at scene load.
void ScoreController::Start() {
  LookUpParts();
  scoreText_BlackObj->SetActive(true);
}

void ScoreController::OnTriggerEnter(SceneObject& other) {
  // Platforms count before and after the sensor re-tags them.
  if (other.CompareTag(names::kScaffoldTag) || other.CompareTag(names::kScoreTag))
    CountPlatform();
}

void ScoreController::SaveBestScore() {
  if (saved) return;
  saved = true;
  // The run is over here: its replay is whole before the new best is posted with it.
  GetEngine().Replays().Finish(score);
  if (const char* key = BestScoreKey()) StoreBestScore(key);
  DisplayScore();
}

void ScoreController::DisplayScore() {
  scoreText1->SetValue(std::to_string(score));
  scoreText2->SetValue(std::to_string(score));
  if (bestScore < score) bestScore = score;
  bestScoreText1->SetValue(std::to_string(bestScore));
  bestScoreText2->SetValue(std::to_string(bestScore));
  ShowResultTexts();
  // Also shown when the score only equals the stored best.
  if (score == bestScore) newRecordObj->SetActive(true);
}

void ScoreController::LookUpParts() {
  scoreText = scoreTextObj->GetPart<Text>();
  scoreTextBlack = scoreText_BlackObj->GetPart<Text>();
  scoreText1 = score1TextObj->GetPart<Text>();
  scoreText2 = score2TextObj->GetPart<Text>();
  bestScoreText1 = bestScore1TextObj->GetPart<Text>();
  bestScoreText2 = bestScore2TextObj->GetPart<Text>();
  seController = seControllerObj->GetComponent<SEController>();
  // The tutorial's counter posts nothing and has no leaderboard.
  if (rankingControllerObj) rankingController = rankingControllerObj->GetComponent<RankingController>();
}

void ScoreController::CountPlatform() {
  score += 1;
  scoreText->SetValue(std::to_string(score));
  scoreTextBlack->SetValue(std::to_string(score));
  seController->PlayScoreSound();
}

const char* ScoreController::BestScoreKey() const {
  const std::string& scene = ActiveSceneName();
  if (scene == names::kTimeAttackScene) return keys::kTABestScore;
  if (scene == names::kEndLessScene) return keys::kELBestScore;
  return nullptr;
}

// The one place where a new best is known: it is stored on the device before it is posted,
// so a failed upload cannot lose it; the board is then marked out of date.
void ScoreController::StoreBestScore(const char* key) {
  bestScore = GetPrefs().GetInt(key, 0);
  if (bestScore >= score) return;
  GetPrefs().SetInt(key, score);
  if (!rankingController) return;
  if (key == keys::kTABestScore) {
    rankingController->SaveTAScore(score);
    rankingController->SetTARanking();
  } else {
    rankingController->SaveELScore(score);
    rankingController->SetELRanking();
  }
}

void ScoreController::ShowResultTexts() {
  scoreMessageObj->SetActive(true);
  scoreText_BlackObj->SetActive(false);
  score1TextObj->SetActive(true);
  bestScoreMessageObj->SetActive(true);
  bestScore1TextObj->SetActive(true);
}

}  // namespace sky
