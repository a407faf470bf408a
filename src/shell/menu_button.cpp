#include "shell/menu_button.h"

#include "platform/core/settings.h"
#include "platform/gfx/animator.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_services.h"
#include "platform/ui/text.h"
#include "shell/menu_controller.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

bool MenuButton::canTouched = false;

void MenuButton::Describe(Fields& f) {
  f.Object("menuControllerObj", menuControllerObj_);
  f.Object("timeAttackObj", timeAttackObj_);
  f.Object("endlessObj", endlessObj_);
  f.Object("multiObj", multiObj_);
  f.Object("friendBattleButton", friendBattleButton_);
  f.Object("randomBattleButton", randomBattleButton_);
  f.Object("ruleText_TA", ruleText_TA_);
  f.Object("ruleText_EL", ruleText_EL_);
  f.Object("ruleText_RW", ruleText_RW_);
  f.Object("settingsText", settingsText_);
  f.Object("settingsButton", settingsButton_);
  f.Object("settingsButton2", settingsButton2_);
  f.Object("rankingBillboard_TA", rankingBillboard_TA_);
  f.Object("rankingBillboard_EL", rankingBillboard_EL_);
  f.Object("ranking_TA", ranking_TA_);
  f.Object("ranking_EL", ranking_EL_);
  f.Object("billboardTAObj", billboardTAObj_);
  f.Object("billboardELObj", billboardELObj_);
  f.Object("backToMenuButton", backToMenuButton_);
  f.Object("cancelButton", cancelButton_);
  f.Object("textFieldObj", textFieldObj_);
  f.Object("warningTextObj", warningTextObj_);
  f.Object("bestScoreObj", bestScoreObj_);
  f.Object("timeAttackScoreObj", timeAttackScoreObj_);
  f.Object("timeAttack2ScoreObj", timeAttack2ScoreObj_);
  f.Object("endLessScoreObj", endLessScoreObj_);
  f.Object("endLess2ScoreObj", endLess2ScoreObj_);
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
  timeAttack_ = TakeAnimator(timeAttackObj_);
  endLess_ = TakeAnimator(endlessObj_);
  multi_ = TakeAnimator(multiObj_);
  friend_ = TakeAnimator(friendBattleButton_);
  random_ = TakeAnimator(randomBattleButton_);
  timeAttackScoreText_ = TakeText(timeAttackScoreObj_);
  timeAttackScore2Text_ = TakeText(timeAttack2ScoreObj_);
  endLessScoreText_ = TakeText(endLessScoreObj_);
  endLessScore2Text_ = TakeText(endLess2ScoreObj_);
  const Prefs& prefs = GetPrefs();
  timeAttackScore_ = prefs.GetInt(keys::kTABestScore, 0);
  endLessScore_ = prefs.GetInt(keys::kELBestScore, 0);
  ruleTA_ = prefs.GetBool(keys::kRuleTA, false);
  ruleEL_ = prefs.GetBool(keys::kRuleEL, false);
}

MenuButton::ModeScreen MenuButton::TimeAttackScreen() {
  return {names::kTimeAttackScene, rankingBillboard_TA_, timeAttackScoreObj_,
          timeAttackScoreText_, timeAttackScore2Text_, timeAttackScore_, timeAttack_, endLess_,
          multi_, ruleTA_, ruleText_TA_, billboardTAObj_, keys::kRuleTA};
}

MenuButton::ModeScreen MenuButton::EndLessScreen() {
  return {names::kEndLessScene, rankingBillboard_EL_, endLessScoreObj_, endLessScoreText_,
          endLessScore2Text_, endLessScore_, endLess_, timeAttack_, multi_, ruleEL_,
          ruleText_EL_, billboardELObj_, keys::kRuleEL};
}

void MenuButton::SelectTimeAttack() {
  if (canTouched) OpenModeScreen(TimeAttackScreen());
}

void MenuButton::SelectEndLess() {
  if (canTouched) OpenModeScreen(EndLessScreen());
}

void MenuButton::OpenModeScreen(const ModeScreen& screen) {
  if (menuControllerObj_)
    if (auto* menu = menuControllerObj_->GetComponent<MenuController>()) menu->CanSelect(screen.sceneName);
  canTouched = false;
  Show(cancelButton_, true);
  Show(screen.rankingBillboard, true);
  Show(settingsButton_, false);
  Show(bestScoreObj_, true);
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
  Show(cancelButton_, false);
  Show(screen.billboard, false);
  GetPrefs().SetBool(screen.ruleKey, true);
}

void MenuButton::ReadRuleTA() {
  CloseRules(ruleText_TA_, billboardTAObj_);
  ruleTA_ = true;
}

void MenuButton::ReadRuleEL() {
  CloseRules(ruleText_EL_, billboardELObj_);
  ruleEL_ = true;
}

// The rewarded-ad rules open on the Endless screen and change no flag here.
void MenuButton::ReadRuleRW() { CloseRules(ruleText_RW_, billboardELObj_); }

void MenuButton::CloseRules(SceneObject* ruleText, SceneObject* billboard) {
  Show(ruleText, false);
  Show(cancelButton_, true);
  Show(billboard, true);
}

void MenuButton::Cancel() {
  canTouched = true;
  for (Animator* mode : {timeAttack_, endLess_}) {
    SetParam(mode, "removed", false);
    SetParam(mode, "selectedMode", false);
  }
  SetParam(multi_, "removed", false);
  Show(cancelButton_, false);
  if (menuControllerObj_)
    if (auto* menu = menuControllerObj_->GetComponent<MenuController>()) menu->Cancel();
  Show(bestScoreObj_, false);
  Show(rankingBillboard_TA_, false);
  Show(rankingBillboard_EL_, false);
  Show(settingsButton_, true);
  Show(timeAttackScoreObj_, false);
  Show(endLessScoreObj_, false);
}

void MenuButton::SelectMulti() {
  if (!canTouched) return;
  canTouched = false;
  SetParam(multi_, "selectedMode", true);
  SetParam(timeAttack_, "removed", true);
  SetParam(endLess_, "removed", true);
  SetParam(friend_, "movedRight", true);
  SetParam(random_, "movedLeft", true);
  Show(backToMenuButton_, true);
  Show(settingsButton_, false);
}

void MenuButton::BackToMenu() {
  SetParam(timeAttack_, "removed", false);
  SetParam(endLess_, "removed", false);
  SetParam(multi_, "selectedMode", false);
  SetParam(friend_, "movedRight", false);
  SetParam(random_, "movedLeft", false);
  canTouched = true;
  Show(backToMenuButton_, false);
  Show(textFieldObj_, false);
  Show(warningTextObj_, false);
  Show(settingsButton_, true);
}

// Reloading the menu resets every screen. The room is left here as well once the room
// service client is part of the game.
void MenuButton::BackToMulti() { LoadScene(names::kMenuScene); }

void MenuButton::EnableTextField() {
  Show(textFieldObj_, true);
  Show(warningTextObj_, true);
}

void MenuButton::DisplayRankingTA() { ToggleRanking(isRankingTA_, ranking_TA_, rankingBillboard_TA_); }

void MenuButton::DisplayRankingEL() { ToggleRanking(isRankingEL_, ranking_EL_, rankingBillboard_EL_); }

void MenuButton::ToggleRanking(bool& isRanking, SceneObject* ranking, SceneObject* rankingBillboard) {
  isRanking = !isRanking;
  Show(ranking, isRanking);
  Show(rankingBillboard, !isRanking);
  Show(cancelButton_, !isRanking);
}

void MenuButton::DisplaySettings() {
  isSetting_ = !isSetting_;
  Show(settingsText_, isSetting_);
  Show(settingsButton2_, isSetting_);
  for (SceneObject* o : {timeAttackObj_, endlessObj_, multiObj_, settingsButton_}) Show(o, !isSetting_);
}

void MenuButton::Review() { GetSystem().OpenAddress(GetSettings().Get(Settings::kStoreUrl)); }

void MenuButton::Share() { GetSystem().Share(kShareText, GetSettings().Get(Settings::kStoreUrl)); }

// Motion tracks of the button animations move their object once the animator knows it.
Animator* MenuButton::TakeAnimator(SceneObject* obj) {
  if (!obj || !obj->animator) return nullptr;
  obj->animator->Attach(*obj);
  return obj->animator.get();
}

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
