#pragma once

#include "platform/scene/scene_object.h"

namespace sky {

class Animator;

// The battle sub-menu: the friend-battle and random-battle buttons slide in ("movedRight",
// "movedLeft"), with the control back to the main menu; a friend battle shows the keyword
// field and its warning.
class MenuBattleScreen {
 public:
  void TakeAnimators();
  void Open();
  void Close();
  void EnableTextField();

  SceneObject* friendBattleButton = nullptr;
  SceneObject* randomBattleButton = nullptr;
  SceneObject* backToMenuButton = nullptr;
  SceneObject* textFieldObj = nullptr;
  SceneObject* warningTextObj = nullptr;

 private:
  void MoveButtons(bool in);

  Animator* friend_ = nullptr;  // `friend` is a C++ keyword, so this one field keeps a mark
  Animator* random = nullptr;
};

}  // namespace sky
