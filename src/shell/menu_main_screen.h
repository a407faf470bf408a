#pragma once

#include "platform/scene/scene_object.h"

namespace sky {

class Animator;

// The main menu: the three mode buttons and the settings button. Choosing a mode sets
// "selectedMode" on its button and "removed" on the other two, and releasing it undoes that.
class MenuMainScreen {
 public:
  enum class Mode { TimeAttack, EndLess, Multi };

  void TakeAnimators();
  void Choose(Mode mode);
  void Release(Mode mode);
  // Hidden while the settings panel is open.
  void ShowButtons(bool shown);

  SceneObject* timeAttackObj = nullptr;
  SceneObject* endlessObj = nullptr;
  SceneObject* multiObj = nullptr;
  SceneObject* settingsButton = nullptr;

 private:
  void Set(Mode mode, bool chosen);
  Animator* ButtonOf(Mode mode) const;

  Animator* timeAttack = nullptr;
  Animator* endLess = nullptr;
  Animator* multi = nullptr;
};

}  // namespace sky
