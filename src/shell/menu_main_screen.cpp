/*
 * Turns the choice of a mode into animator flags on the three mode buttons. TakeAnimators must run
 * before Choose or Release, since until then the stored animators are null and both calls change
 * nothing.
 */
#include "shell/menu_main_screen.h"

#include "shell/menu_parts.h"

namespace sky {

namespace {
constexpr MenuMainScreen::Mode kModes[] = {MenuMainScreen::Mode::TimeAttack,
                                           MenuMainScreen::Mode::EndLess,
                                           MenuMainScreen::Mode::Multi};
}  // namespace

void MenuMainScreen::TakeAnimators() {
  timeAttack = menu::AnimatorOf(timeAttackObj);
  endLess = menu::AnimatorOf(endlessObj);
  multi = menu::AnimatorOf(multiObj);
}

void MenuMainScreen::Choose(Mode mode) { Set(mode, true); }

void MenuMainScreen::Release(Mode mode) { Set(mode, false); }

// Choosing and releasing differ only in the value written, so a release must name the mode that
// was chosen to clear exactly its flags.
void MenuMainScreen::Set(Mode mode, bool chosen) {
  menu::SetParam(ButtonOf(mode), "selectedMode", chosen);
  for (Mode other : kModes)
    if (other != mode) menu::SetParam(ButtonOf(other), "removed", chosen);
}

void MenuMainScreen::ShowButtons(bool shown) {
  for (SceneObject* o : {timeAttackObj, endlessObj, multiObj, settingsButton}) menu::Show(o, shown);
}

Animator* MenuMainScreen::ButtonOf(Mode mode) const {
  switch (mode) {
    case Mode::TimeAttack: return timeAttack;
    case Mode::EndLess: return endLess;
    case Mode::Multi: return multi;
  }
  return nullptr;
}

}  // namespace sky
