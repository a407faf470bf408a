#pragma once

#include "platform/scene/component.h"

namespace sky {

// The operations behind the battle's buttons. The pause screen stops nothing (the climbers, the
// timer and the opponent go on); it hides the result while it is up. BackToMenu only leaves the
// room: the scene binds the return to "Menu" (LoadMenu, or the step before it) to the same
// button.
class MUButton : public Component {
 public:

  void Describe(Fields& f) override;

  void PauseGame();
  // Brings the result panel back only if the pause hid it: resuming during the climb must not
  // put the result panel over the game.
  void BackToGame();
  void BackToMenu();
  void LoadMenu();
  void Review();
  void Share();

 private:
  SceneObject* timeUpButtonObj = nullptr;
  SceneObject* pauseScreenObj = nullptr;
  SceneObject* winTextObj = nullptr;
  SceneObject* winMessageObj = nullptr;
  SceneObject* loseTextObj = nullptr;
  SceneObject* drawTextObj = nullptr;
  bool resultHidden_ = false;
};

}  // namespace sky
