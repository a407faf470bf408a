/*
 * Reads a mode's stored score and rules flag through scoreKey and ruleKey, which must be set
 * first, and writes the score into both texts.
 */
#include "shell/menu_mode_screen.h"

#include "platform/prefs/prefs.h"
#include "shell/menu_parts.h"

namespace sky {

void MenuModeScreen::Take(const Prefs& prefs) {
  scoreText = menu::TextOf(scoreObj);
  score2Text = menu::TextOf(score2Obj);
  score = prefs.GetInt(scoreKey, 0);
  rule = prefs.GetBool(ruleKey, false);
}

void MenuModeScreen::ShowScore() const {
  menu::Show(scoreObj, true);
  menu::SetScore(scoreText, score);
  menu::SetScore(score2Text, score);
}

}  // namespace sky
