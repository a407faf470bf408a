#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/component.h"

namespace sky {

class TAPlayerController;

// The operations behind the on-screen buttons of a Time Attack climb: pause, resume, restart,
// back to the menu, share and review. It shows and hides the pause screen, the pause button,
// the result panel and the result texts, and passes pause and resume on to the climber. The
// run-over mark (set by the camera at the finish) makes a pause from the result screen hide the
// result and the resume bring it back.
//
// Restart and BackToMenu change scene directly. A step before the scene change (an ad) belongs
// to the scene's wiring: a control binds to that step's operation instead of these two.
class TAButton : public Component {
 public:
  void Describe(Fields& f) override;
  void Start() override;

  void PauseGame();
  void BackToGame();
  void Restart();
  void BackToMenu();
  void Share();
  void Review();
  // Called by the camera when the run is over.
  void GameOver();

  bool IsGameOver() const { return isGameOver; }
  const std::string& SceneName() const { return sceneName; }
  int32_t CharactorNum() const { return charactorNum; }

 protected:
  // The climbers' controllers, found on both climber objects whether active or not.
  virtual void LookUpClimbers();
  TAPlayerController* SelectedClimber() const;

  void HideResultTexts();
  void ShowResultTexts();

  SceneObject* rabbitObj = nullptr;
  SceneObject* squirrelObj = nullptr;
  SceneObject* pauseButtonObj = nullptr;
  SceneObject* timeUpButtonObj = nullptr;
  SceneObject* pauseScreenObj = nullptr;
  SceneObject* scoreMessageObj = nullptr;
  SceneObject* scoreObj = nullptr;
  SceneObject* bestScoreMessageObj = nullptr;
  SceneObject* bestScoreObj = nullptr;
  SceneObject* newRecordObj = nullptr;
  TAPlayerController* rabbit = nullptr;
  TAPlayerController* squirrel = nullptr;
  std::string sceneName;
  int32_t charactorNum = 1;
  bool isGameOver = false;
};

}  // namespace sky
