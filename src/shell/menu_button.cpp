/*
 * Turns button presses into changes of the menu's screens. Choosing a mode takes the class-wide
 * touch lock, swaps the visible objects and tells the MenuController which scene was chosen;
 * Cancel or BackToMenu undoes this and frees the lock. The two mode screens share one set of steps
 * and differ only in the MenuModeScreen passed along. Start has to run first, since it opens the
 * lock and prepares the parts with their animators and stored preferences.
 */
#include "shell/menu_button.h"

#include "platform/net/room_service.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "shell/class_wide.h"
#include "shell/menu_controller.h"
#include "shell/menu_parts.h"
#include "shell/store_page.h"

namespace sky {

using menu::Show;

// A reference into the engine's shared set, so a write through it outlives this component and is
// still there after a scene change.
ProtectedInt& MenuButton::canTouched(Engine& engine) { return engine.Shared().At(class_wide::kCanTouched.name); }

// The scene's field names, each bound into the part of the screen it belongs to.
void MenuButton::Describe(Fields& f) {
  f.Object("menuControllerObj", menuControllerObj);
  f.Object("timeAttackObj", main.timeAttackObj);
  f.Object("endlessObj", main.endlessObj);
  f.Object("multiObj", main.multiObj);
  f.Object("friendBattleButton", battle.friendBattleButton);
  f.Object("randomBattleButton", battle.randomBattleButton);
  f.Object("ruleText_TA", timeAttackScreen.ruleText);
  f.Object("ruleText_EL", endLessScreen.ruleText);
  f.Object("ruleText_RW", ruleText_RW);
  f.Object("settingsText", settings.settingsText);
  f.Object("settingsButton", main.settingsButton);
  f.Object("settingsButton2", settings.settingsButton2);
  f.Object("rankingBillboard_TA", timeAttackScreen.rankingBillboard);
  f.Object("rankingBillboard_EL", endLessScreen.rankingBillboard);
  f.Object("ranking_TA", timeAttackScreen.ranking);
  f.Object("ranking_EL", endLessScreen.ranking);
  f.Object("billboardTAObj", timeAttackScreen.billboard);
  f.Object("billboardELObj", endLessScreen.billboard);
  f.Object("backToMenuButton", battle.backToMenuButton);
  f.Object("cancelButton", cancelButton);
  f.Object("textFieldObj", battle.textFieldObj);
  f.Object("warningTextObj", battle.warningTextObj);
  f.Object("bestScoreObj", bestScoreObj);
  f.Object("timeAttackScoreObj", timeAttackScreen.scoreObj);
  f.Object("timeAttack2ScoreObj", timeAttackScreen.score2Obj);
  f.Object("endLessScoreObj", endLessScreen.scoreObj);
  f.Object("endLess2ScoreObj", endLessScreen.score2Obj);
  DescribeOperations(f);
}

// The lambdas hold a bare pointer to this component, so they may be called only while it lives.
void MenuButton::DescribeOperations(Fields& f) {
  f.Operation("SelectTimeAttack", [this] { SelectTimeAttack(); });
  f.Operation("SelectEndLess", [this] { SelectEndLess(); });
  f.Operation("SelectMulti", [this] { SelectMulti(); });
  f.Operation("Cancel", [this] { Cancel(); });
  f.Operation("BackToMenu", [this] { BackToMenu(); });
  f.Operation("BackToMulti", [this] { BackToMulti(); });
  f.Operation("ReadRuleTA", [this] { ReadRuleTA(); });
  f.Operation("ReadRuleEL", [this] { ReadRuleEL(); });
  f.Operation("ReadRuleRW", [this] { ReadRuleRW(); });
  f.Operation("DisplayRankingTA", [this] { DisplayRankingTA(); });
  f.Operation("DisplayRankingEL", [this] { DisplayRankingEL(); });
  f.Operation("DisplaySettings", [this] { DisplaySettings(); });
  f.Operation("EnableTextField", [this] { EnableTextField(); });
  f.Operation("Review", [this] { Review(); });
  f.Operation("Share", [this] { Share(); });
}

void MenuButton::Start() {
  // The value at launch is 0, and a scene left from an open screen leaves the lock taken; without
  // this line no mode could be chosen.
  canTouched() = true;
  main.TakeAnimators();
  battle.TakeAnimators();
  timeAttackScreen.Take(GetPrefs());
  endLessScreen.Take(GetPrefs());
}

void MenuButton::SelectTimeAttack() {
  if (canTouched()) OpenModeScreen(timeAttackScreen);
}

void MenuButton::SelectEndLess() {
  if (canTouched()) OpenModeScreen(endLessScreen);
}

// Does not test the lock itself: callers check it first. The lock then stays taken until Cancel,
// so a second mode cannot open over this one.
void MenuButton::OpenModeScreen(MenuModeScreen& screen) {
  // The scene name doubles as the mode: the controller keeps it and loads that scene once a
  // character has been picked.
  if (MenuController* menu = Menu()) menu->CanSelect(screen.sceneName);
  canTouched() = false;
  Show(cancelButton, true);
  Show(screen.rankingBillboard, true);
  // Settings ignore the lock, so their button has to be hidden as well.
  Show(main.settingsButton, false);
  Show(bestScoreObj, true);
  screen.ShowScore();
  main.Choose(screen.mode);
  // Comes after the cancel button is shown, because ShowRules hides it again: on a first visit the
  // rules can only be left through their own control.
  if (!screen.rule) ShowRules(screen);
}

// Stored as soon as they are shown: quitting with the rules open does not show them again.
void MenuButton::ShowRules(const MenuModeScreen& screen) {
  Show(screen.ruleText, true);
  Show(cancelButton, false);
  Show(screen.billboard, false);
  GetPrefs().SetBool(screen.ruleKey, true);
}

void MenuButton::ReadRuleTA() {
  CloseRules(timeAttackScreen.ruleText, timeAttackScreen.billboard);
  // ShowRules wrote only the stored flag. This copy is the one OpenModeScreen tests, so without it
  // the rules would open again on the next choice in the same visit.
  timeAttackScreen.rule = true;
}

void MenuButton::ReadRuleEL() {
  CloseRules(endLessScreen.ruleText, endLessScreen.billboard);
  endLessScreen.rule = true;
}

// The rewarded-ad rules open on the Endless screen and change no flag here.
void MenuButton::ReadRuleRW() { CloseRules(ruleText_RW, endLessScreen.billboard); }

void MenuButton::CloseRules(SceneObject* ruleText, SceneObject* billboard) {
  Show(ruleText, false);
  Show(cancelButton, true);
  Show(billboard, true);
}

// Serves both mode screens without asking which one is open, so it releases both mode buttons and
// hides the objects of both.
void MenuButton::Cancel() {
  canTouched() = true;
  main.Release(MenuMainScreen::Mode::TimeAttack);
  main.Release(MenuMainScreen::Mode::EndLess);
  Show(cancelButton, false);
  if (MenuController* menu = Menu()) menu->Cancel();
  Show(bestScoreObj, false);
  Show(timeAttackScreen.rankingBillboard, false);
  Show(endLessScreen.rankingBillboard, false);
  Show(main.settingsButton, true);
  Show(timeAttackScreen.scoreObj, false);
  Show(endLessScreen.scoreObj, false);
}

void MenuButton::SelectMulti() {
  if (!canTouched()) return;
  // Shares the lock with the mode screens: while the battle sub-menu is open, Time Attack and
  // Endless cannot be chosen. BackToMenu gives it back.
  canTouched() = false;
  main.Choose(MenuMainScreen::Mode::Multi);
  battle.Open();
  Show(main.settingsButton, false);
}

void MenuButton::BackToMenu() {
  main.Release(MenuMainScreen::Mode::Multi);
  canTouched() = true;
  battle.Close();
  Show(main.settingsButton, true);
}

// Leaves the room (this device's objects stay in it); reloading the menu resets every screen.
void MenuButton::BackToMulti() {
  if (RoomService* rooms = GetRooms()) rooms->LeaveRoom(true);
  LoadScene(names::kMenuScene);
}

void MenuButton::EnableTextField() { battle.EnableTextField(); }

void MenuButton::DisplayRankingTA() { ToggleRanking(timeAttackScreen); }

void MenuButton::DisplayRankingEL() { ToggleRanking(endLessScreen); }

// The full board replaces the small one and the cancel button. From closed, the first call shows
// the board and hides those two; the second reverses it. With cancel hidden, the player has to
// close the board before leaving the screen, which brings isRanking back to false.
void MenuButton::ToggleRanking(MenuModeScreen& screen) {
  screen.isRanking = !screen.isRanking;
  Show(screen.ranking, screen.isRanking);
  Show(screen.rankingBillboard, !screen.isRanking);
  Show(cancelButton, !screen.isRanking);
}

// Settings do not look at the lock.
void MenuButton::DisplaySettings() { main.ShowButtons(!settings.Toggle()); }

void MenuButton::Review() { StorePage::Review(*this); }

void MenuButton::Share() { StorePage::Share(*this); }

// Null when no object is bound or it has no MenuController; callers test for that and still switch
// their own objects.
MenuController* MenuButton::Menu() const {
  return menuControllerObj ? menuControllerObj->GetComponent<MenuController>() : nullptr;
}

}  // namespace sky
