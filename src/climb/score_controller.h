#pragma once
#include <cstdint>

#include "platform/scene/component.h"
#include "platform/guard/protected.h"

namespace sky {

class RankingController;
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

  // Called by the camera once the sweep has reached the climber's final height. Once per run:
  // a later call changes nothing.
  void SaveBestScore();
  void DisplayScore();

  int32_t Score() const { return score; }
  int32_t BestScore() const { return bestScore; }

 private:
  void LookUpParts();
  void CountPlatform();
  // The best-score key of the active scene's mode, or nullptr outside the two modes.
  const char* BestScoreKey() const;
  void StoreBestScore(const char* key);
  void ShowResultTexts();

  SceneObject* scoreTextObj = nullptr;
  SceneObject* scoreText_BlackObj = nullptr;
  SceneObject* seControllerObj = nullptr;
  SceneObject* rankingControllerObj = nullptr;
  SceneObject* scoreMessageObj = nullptr;
  SceneObject* bestScoreMessageObj = nullptr;
  SceneObject* score1TextObj = nullptr;
  SceneObject* score2TextObj = nullptr;
  SceneObject* bestScore1TextObj = nullptr;
  SceneObject* bestScore2TextObj = nullptr;
  SceneObject* newRecordObj = nullptr;

  Text* scoreText = nullptr;
  Text* scoreTextBlack = nullptr;
  Text* scoreText1 = nullptr;
  Text* scoreText2 = nullptr;
  Text* bestScoreText1 = nullptr;
  Text* bestScoreText2 = nullptr;
  SEController* seController = nullptr;
  RankingController* rankingController = nullptr;

  ProtectedInt score = 0;
  ProtectedInt bestScore = 0;
  bool saved = false;
};

}  // namespace sky
