/*
 * Slides the battle buttons through animator parameters and shows or hides the other objects
 * directly; TakeAnimators has to run before Open or Close.
 */
#include "shell/menu_battle_screen.h"

#include "shell/menu_parts.h"

namespace sky {

void MenuBattleScreen::TakeAnimators() {
  friend_ = menu::AnimatorOf(friendBattleButton);
  random = menu::AnimatorOf(randomBattleButton);
}

void MenuBattleScreen::Open() {
  MoveButtons(true);
  menu::Show(backToMenuButton, true);
}

void MenuBattleScreen::Close() {
  MoveButtons(false);
  // The keyword field closes too, as it may have been opened since Open.
  for (SceneObject* o : {backToMenuButton, textFieldObj, warningTextObj}) menu::Show(o, false);
}

void MenuBattleScreen::EnableTextField() {
  menu::Show(textFieldObj, true);
  menu::Show(warningTextObj, true);
}

void MenuBattleScreen::MoveButtons(bool in) {
  menu::SetParam(friend_, "movedRight", in);
  menu::SetParam(random, "movedLeft", in);
}

}  // namespace sky
