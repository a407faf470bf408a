#include "climb/score_controller.h"

#include <string>

#include "platform/prefs/prefs.h"
#include "platform/ui/text.h"
#include "shell/names.h"
#include "shell/pref_keys.h"
#include "shell/se_controller.h"

namespace sky {

void ScoreController::Describe(Fields& f) {
  f.Object("scoreTextObj", scoreTextObj_);
  f.Object("scoreText_BlackObj", scoreText_BlackObj_);
  f.Object("seControllerObj", seControllerObj_);
  f.Object("scoreMessageObj", scoreMessageObj_);
  f.Object("bestScoreMessageObj", bestScoreMessageObj_);
  f.Object("score1TextObj", score1TextObj_);
  f.Object("score2TextObj", score2TextObj_);
  f.Object("bestScore1TextObj", bestScore1TextObj_);
  f.Object("bestScore2TextObj", bestScore2TextObj_);
  f.Object("newRecordObj", newRecordObj_);
  f.Operation("SaveBestScore", [this] { SaveBestScore(); });
  f.Operation("DisplayScore", [this] { DisplayScore(); });
}

// Runs when the camera activates the counter at the finish, not at scene load.
void ScoreController::Start() {
  LookUpParts();
  scoreText_BlackObj_->SetActive(true);
}

void ScoreController::OnTriggerEnter(SceneObject& other) {
  // Platforms count before and after the sensor re-tags them.
  if (other.CompareTag(names::kScaffoldTag) || other.CompareTag(names::kScoreTag))
    CountPlatform();
}

void ScoreController::SaveBestScore() {
  if (const char* key = BestScoreKey()) StoreBestScore(key);
  DisplayScore();
}

void ScoreController::DisplayScore() {
  scoreText1_->SetValue(std::to_string(score_));
  scoreText2_->SetValue(std::to_string(score_));
  if (bestScore_ < score_) bestScore_ = score_;
  bestScoreText1_->SetValue(std::to_string(bestScore_));
  bestScoreText2_->SetValue(std::to_string(bestScore_));
  ShowResultTexts();
  // Also shown when the score only equals the stored best.
  if (score_ == bestScore_) newRecordObj_->SetActive(true);
}

void ScoreController::LookUpParts() {
  scoreText_ = scoreTextObj_->text.get();
  scoreTextBlack_ = scoreText_BlackObj_->text.get();
  scoreText1_ = score1TextObj_->text.get();
  scoreText2_ = score2TextObj_->text.get();
  bestScoreText1_ = bestScore1TextObj_->text.get();
  bestScoreText2_ = bestScore2TextObj_->text.get();
  seController_ = seControllerObj_->GetComponent<SEController>();
}

void ScoreController::CountPlatform() {
  score_ += 1;
  scoreText_->SetValue(std::to_string(score_));
  scoreTextBlack_->SetValue(std::to_string(score_));
  seController_->PlayScoreSound();
}

const char* ScoreController::BestScoreKey() const {
  const std::string& scene = ActiveSceneName();
  if (scene == names::kTimeAttackScene) return keys::kTABestScore;
  if (scene == names::kEndLessScene) return keys::kELBestScore;
  return nullptr;
}

// The one place where a new best is known: it is stored on the device before anything else
// is done with it, so a later upload of it cannot lose it.
void ScoreController::StoreBestScore(const char* key) {
  bestScore_ = GetPrefs().GetInt(key, 0);
  if (bestScore_ < score_) GetPrefs().SetInt(key, score_);
}

void ScoreController::ShowResultTexts() {
  scoreMessageObj_->SetActive(true);
  scoreText_BlackObj_->SetActive(false);
  score1TextObj_->SetActive(true);
  bestScoreMessageObj_->SetActive(true);
  bestScore1TextObj_->SetActive(true);
}

}  // namespace sky
