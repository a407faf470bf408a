#pragma once
#include <cstdint>

#include "platform/scene/scene_object.h"
#include "shell/menu_main_screen.h"
#include "platform/guard/protected.h"

namespace sky {

class Prefs;
class Text;

// One mode's screen of the menu, Time Attack or Endless: the best score in a pair of texts,
// the small ranking board that opens the full one, and the rules on the first choice ever.
struct MenuModeScreen {
  // Read once when the menu starts: the texts, the stored best score and the rules flag.
  void Take(const Prefs& prefs);
  void ShowScore() const;

  // What the screen is.
  const char* sceneName = nullptr;  // the scene a pick opens
  const char* scoreKey = nullptr;   // its stored best score
  const char* ruleKey = nullptr;    // stored as soon as its rules have been shown
  MenuMainScreen::Mode mode = MenuMainScreen::Mode::TimeAttack;

  // The scene's objects.
  SceneObject* rankingBillboard = nullptr;  // the small board, hidden while the full one is open
  SceneObject* ranking = nullptr;           // the full board
  SceneObject* billboard = nullptr;         // the small board's panel, hidden during the rules
  SceneObject* ruleText = nullptr;
  SceneObject* scoreObj = nullptr;
  SceneObject* score2Obj = nullptr;

  // Its state.
  Text* scoreText = nullptr;
  Text* score2Text = nullptr;
  ProtectedInt score = 0;  // the stored best, as shown
  bool rule = false;       // the rules have been shown
  bool isRanking = false;  // the full board is open
};

}  // namespace sky
