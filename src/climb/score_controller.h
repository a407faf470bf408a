#pragma once
#include <cstdint>

#include "platform/core/component.h"

namespace sky {

class SEController;
class Text;

// The height score of a run. Placed inactive and activated by the camera at the finish, it rides
// along with the view's sweep and counts every platform ("Scaffold" or "Score") entering its
// trigger area; at the top of the sweep it stores a new best score for the mode and shows the
// result. The mode is told by the active scene's name.
class ScoreController : public Component {
 public:
  void Describe(Fields& f) override;
  void Start() override;
  void OnTriggerEnter(SceneObject& other) override;

  // Called by the camera once the sweep has reached the climber's final height.
  void SaveBestScore();
  void DisplayScore();

  int32_t Score() const { return score_; }
  int32_t BestScore() const { return bestScore_; }

 private:
  void LookUpParts();
  void CountPlatform();
  // The best-score key of the active scene's mode, or nullptr outside the two modes.
  const char* BestScoreKey() const;
  void StoreBestScore(const char* key);
  void ShowResultTexts();

  SceneObject* scoreTextObj_ = nullptr;
  SceneObject* scoreText_BlackObj_ = nullptr;
  SceneObject* seControllerObj_ = nullptr;
  SceneObject* scoreMessageObj_ = nullptr;
  SceneObject* bestScoreMessageObj_ = nullptr;
  SceneObject* score1TextObj_ = nullptr;
  SceneObject* score2TextObj_ = nullptr;
  SceneObject* bestScore1TextObj_ = nullptr;
  SceneObject* bestScore2TextObj_ = nullptr;
  SceneObject* newRecordObj_ = nullptr;

  Text* scoreText_ = nullptr;
  Text* scoreTextBlack_ = nullptr;
  Text* scoreText1_ = nullptr;
  Text* scoreText2_ = nullptr;
  Text* bestScoreText1_ = nullptr;
  Text* bestScoreText2_ = nullptr;
  SEController* seController_ = nullptr;

  int32_t score_ = 0;
  int32_t bestScore_ = 0;
};

}  // namespace sky
