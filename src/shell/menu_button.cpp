#include "shell/menu_button.h"

#include "platform/core/settings.h"
#include "platform/gfx/animator.h"
#include "platform/net/room_service.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_services.h"
#include "platform/ui/text.h"
#include "shell/menu_controller.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

bool MenuButton::canTouched = false;

void MenuButton::Describe(Fields& f) {
  f.Object("menuControllerObj", menuControllerObj);
  f.Object("timeAttackObj", timeAttackObj);
  f.Object("endlessObj", endlessObj);
  f.Object("multiObj", multiObj);
  f.Object("friendBattleButton", friendBattleButton);
  f.Object("randomBattleButton", randomBattleButton);
  f.Object("ruleText_TA", ruleText_TA);
  f.Object("ruleText_EL", ruleText_EL);
  f.Object("ruleText_RW", ruleText_RW);
  f.Object("settingsText", settingsText);
  f.Object("settingsButton", settingsButton);
  f.Object("settingsButton2", settingsButton2);
  f.Object("rankingBillboard_TA", rankingBillboard_TA);
  f.Object("rankingBillboard_EL", rankingBillboard_EL);
  f.Object("ranking_TA", ranking_TA);
  f.Object("ranking_EL", ranking_EL);
  f.Object("billboardTAObj", billboardTAObj);
  f.Object("billboardELObj", billboardELObj);
  f.Object("backToMenuButton", backToMenuButton);
  f.Object("cancelButton", cancelButton);
  f.Object("textFieldObj", textFieldObj);
  f.Object("warningTextObj", warningTextObj);
  f.Object("bestScoreObj", bestScoreObj);
  f.Object("timeAttackScoreObj", timeAttackScoreObj);
  f.Object("timeAttack2ScoreObj", timeAttack2ScoreObj);
  f.Object("endLessScoreObj", endLessScoreObj);
  f.Object("endLess2ScoreObj", endLess2ScoreObj);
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
  canTouched = true;
  timeAttack = TakeAnimator(timeAttackObj);
  endLess = TakeAnimator(endlessObj);
  multi = TakeAnimator(multiObj);
  friend_ = TakeAnimator(friendBattleButton);
  random = TakeAnimator(randomBattleButton);
  timeAttackScoreText = TakeText(timeAttackScoreObj);
  timeAttackScore2Text = TakeText(timeAttack2ScoreObj);
  endLessScoreText = TakeText(endLessScoreObj);
  endLessScore2Text = TakeText(endLess2ScoreObj);
  const Prefs& prefs = GetPrefs();
  timeAttackScore = prefs.GetInt(keys::kTABestScore, 0);
  endLessScore = prefs.GetInt(keys::kELBestScore, 0);
  ruleTA = prefs.GetBool(keys::kRuleTA, false);
  ruleEL = prefs.GetBool(keys::kRuleEL, false);
}

MenuButton::ModeScreen MenuButton::TimeAttackScreen() {
  return {names::kTimeAttackScene, rankingBillboard_TA, timeAttackScoreObj,
          timeAttackScoreText, timeAttackScore2Text, timeAttackScore, timeAttack, endLess,
          multi, ruleTA, ruleText_TA, billboardTAObj, keys::kRuleTA};
}

MenuButton::ModeScreen MenuButton::EndLessScreen() {
  return {names::kEndLessScene, rankingBillboard_EL, endLessScoreObj, endLessScoreText,
          endLessScore2Text, endLessScore, endLess, timeAttack, multi, ruleEL,
          ruleText_EL, billboardELObj, keys::kRuleEL};
}

void MenuButton::SelectTimeAttack() {
  if (canTouched) OpenModeScreen(TimeAttackScreen());
}

void MenuButton::SelectEndLess() {
  if (canTouched) OpenModeScreen(EndLessScreen());
}

void MenuButton::OpenModeScreen(const ModeScreen& screen) {
  if (MenuController* menu = Menu()) menu->CanSelect(screen.sceneName);
  canTouched = false;
  Show(cancelButton, true);
  Show(screen.rankingBillboard, true);
  Show(settingsButton, false);
  Show(bestScoreObj, true);
  Show(screen.scoreObj, true);
  SetScore(screen.scoreText, screen.score);
  SetScore(screen.score2Text, screen.score);
  SetParam(screen.selected, "selectedMode", true);
  SetParam(screen.removed1, "removed", true);
  SetParam(screen.removed2, "removed", true);
  if (!screen.rule) ShowRules(screen);
}

// Stored as soon as they are shown: quitting with the rules open does not show them again.
void MenuButton::ShowRules(const ModeScreen& screen) {
  Show(screen.ruleText, true);
  Show(cancelButton, false);
  Show(screen.billboard, false);
  GetPrefs().SetBool(screen.ruleKey, true);
}

void MenuButton::ReadRuleTA() {
  CloseRules(ruleText_TA, billboardTAObj);
  ruleTA = true;
}

void MenuButton::ReadRuleEL() {
  CloseRules(ruleText_EL, billboardELObj);
  ruleEL = true;
}

// The rewarded-ad rules open on the Endless screen and change no flag here.
void MenuButton::ReadRuleRW() { CloseRules(ruleText_RW, billboardELObj); }

void MenuButton::CloseRules(SceneObject* ruleText, SceneObject* billboard) {
  Show(ruleText, false);
  Show(cancelButton, true);
  Show(billboard, true);
}

void MenuButton::Cancel() {
  canTouched = true;
  for (Animator* mode : {timeAttack, endLess}) {
    SetParam(mode, "removed", false);
    SetParam(mode, "selectedMode", false);
  }
  SetParam(multi, "removed", false);
  Show(cancelButton, false);
  if (MenuController* menu = Menu()) menu->Cancel();
  Show(bestScoreObj, false);
  Show(rankingBillboard_TA, false);
  Show(rankingBillboard_EL, false);
  Show(settingsButton, true);
  Show(timeAttackScoreObj, false);
  Show(endLessScoreObj, false);
}

void MenuButton::SelectMulti() {
  if (!canTouched) return;
  canTouched = false;
  SetParam(multi, "selectedMode", true);
  SetParam(timeAttack, "removed", true);
  SetParam(endLess, "removed", true);
  SetParam(friend_, "movedRight", true);
  SetParam(random, "movedLeft", true);
  Show(backToMenuButton, true);
  Show(settingsButton, false);
}

void MenuButton::BackToMenu() {
  SetParam(timeAttack, "removed", false);
  SetParam(endLess, "removed", false);
  SetParam(multi, "selectedMode", false);
  SetParam(friend_, "movedRight", false);
  SetParam(random, "movedLeft", false);
  canTouched = true;
  Show(backToMenuButton, false);
  Show(textFieldObj, false);
  Show(warningTextObj, false);
  Show(settingsButton, true);
}

// Leaves the room (this device's objects stay in it); reloading the menu resets every screen.
void MenuButton::BackToMulti() {
  if (RoomService* rooms = GetRooms()) rooms->LeaveRoom(true);
  LoadScene(names::kMenuScene);
}

void MenuButton::EnableTextField() {
  Show(textFieldObj, true);
  Show(warningTextObj, true);
}

void MenuButton::DisplayRankingTA() { ToggleRanking(isRankingTA, ranking_TA, rankingBillboard_TA); }

void MenuButton::DisplayRankingEL() { ToggleRanking(isRankingEL, ranking_EL, rankingBillboard_EL); }

void MenuButton::ToggleRanking(bool& isRanking, SceneObject* ranking,
                               SceneObject* rankingBillboard) {
  isRanking = !isRanking;
  Show(ranking, isRanking);
  Show(rankingBillboard, !isRanking);
  Show(cancelButton, !isRanking);
}

void MenuButton::DisplaySettings() {
  isSetting = !isSetting;
  Show(settingsText, isSetting);
  Show(settingsButton2, isSetting);
  for (SceneObject* o : {timeAttackObj, endlessObj, multiObj, settingsButton}) Show(o, !isSetting);
}

void MenuButton::Review() { GetSystem().OpenAddress(GetSettings().Get(Settings::kStoreUrl)); }

void MenuButton::Share() { GetSystem().Share(kShareText, GetSettings().Get(Settings::kStoreUrl)); }

MenuController* MenuButton::Menu() const {
  return menuControllerObj ? menuControllerObj->GetComponent<MenuController>() : nullptr;
}

Animator* MenuButton::TakeAnimator(SceneObject* obj) { return obj ? obj->animator.get() : nullptr; }

Text* MenuButton::TakeText(SceneObject* obj) { return obj ? obj->text.get() : nullptr; }

void MenuButton::Show(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

void MenuButton::SetParam(Animator* animator, const char* name, bool value) {
  if (animator) animator->SetBool(name, value);
}

void MenuButton::SetScore(Text* text, int32_t score) {
  if (text) text->SetValue(std::to_string(score));
}

}  // namespace sky
