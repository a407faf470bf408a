#pragma once

#include "platform/guard/protected.h"
#include "platform/scene/component.h"
#include "shell/menu_battle_screen.h"
#include "shell/menu_main_screen.h"
#include "shell/menu_mode_screen.h"
#include "shell/menu_settings_screen.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

class MenuController;

// The controls of the menu: switches between the main menu, a mode's screen (best score,
// small ranking board, the rules the first time), the full ranking boards, the settings panel
// and the battle sub-menu by showing and hiding objects and by setting the mode buttons'
// animation parameters; also share and review. `canTouched` is the class-wide touch lock: a
// mode can be chosen only while it is true. Each screen's objects are grouped in its own part;
// the scene binds them under their field names.
class MenuButton : public Component {
 public:
  // The class-wide touch lock, this run's.
  static ProtectedInt& canTouched(Engine& engine);
  static bool GetTouched(Engine& engine) { return canTouched(engine); }

  void Describe(Fields& f) override;
  void Start() override;

  void SelectTimeAttack();
  void SelectEndLess();
  void SelectMulti();
  void Cancel();
  void BackToMenu();
  void BackToMulti();
  void ReadRuleTA();
  void ReadRuleEL();
  void ReadRuleRW();
  void DisplayRankingTA();
  void DisplayRankingEL();
  void DisplaySettings();
  void EnableTextField();
  void Review();
  void Share();


 private:
  ProtectedInt& canTouched() const { return canTouched(GetEngine()); }
  void DescribeOperations(Fields& f);
  void OpenModeScreen(MenuModeScreen& screen);
  void ShowRules(const MenuModeScreen& screen);
  void CloseRules(SceneObject* ruleText, SceneObject* billboard);
  void ToggleRanking(MenuModeScreen& screen);
  MenuController* Menu() const;

  SceneObject* menuControllerObj = nullptr;
  // Shared by the two mode screens.
  SceneObject* cancelButton = nullptr;
  SceneObject* bestScoreObj = nullptr;
  SceneObject* ruleText_RW = nullptr;  // the rewarded-ad rules, shown over the Endless screen

  MenuMainScreen main;
  MenuModeScreen timeAttackScreen{.sceneName = names::kTimeAttackScene,
                                  .scoreKey = keys::kTABestScore,
                                  .ruleKey = keys::kRuleTA,
                                  .mode = MenuMainScreen::Mode::TimeAttack};
  MenuModeScreen endLessScreen{.sceneName = names::kEndLessScene,
                               .scoreKey = keys::kELBestScore,
                               .ruleKey = keys::kRuleEL,
                               .mode = MenuMainScreen::Mode::EndLess};
  MenuBattleScreen battle;
  MenuSettingsScreen settings;
};

}  // namespace sky
