#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"

namespace sky {

class Animator;
class Text;

// The controls of the menu: switches between the main menu, a mode's screen (best score,
// small ranking board, the rules the first time), the full ranking boards, the settings panel
// and the battle sub-menu by showing and hiding objects and by setting the mode buttons'
// animation parameters; also share and review. `canTouched` is the class-wide touch lock: a
// mode can be chosen only while it is true.
class MenuButton : public Component {
 public:
  static constexpr const char* kShareText = "\n#ピコラン #オンライン対戦\n";

  static bool GetTouched() { return canTouched; }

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

  static bool canTouched;

 private:
  // What differs between the Time Attack and the Endless screen.
  struct ModeScreen {
    const char* sceneName;
    SceneObject* rankingBillboard;
    SceneObject* scoreObj;
    Text* scoreText;
    Text* score2Text;
    int32_t score;
    Animator* selected;
    Animator* removed1;
    Animator* removed2;
    bool& rule;
    SceneObject* ruleText;
    SceneObject* billboard;
    const char* ruleKey;
  };
  ModeScreen TimeAttackScreen();
  ModeScreen EndLessScreen();
  void OpenModeScreen(const ModeScreen& screen);
  void ShowRules(const ModeScreen& screen);
  void CloseRules(SceneObject* ruleText, SceneObject* billboard);
  void ToggleRanking(bool& isRanking, SceneObject* ranking, SceneObject* rankingBillboard);

  Animator* TakeAnimator(SceneObject* obj);
  static Text* TakeText(SceneObject* obj);
  static void Show(SceneObject* obj, bool shown);
  static void SetParam(Animator* animator, const char* name, bool value);
  static void SetScore(Text* text, int32_t score);

  SceneObject* menuControllerObj_ = nullptr;
  SceneObject* timeAttackObj_ = nullptr;
  SceneObject* endlessObj_ = nullptr;
  SceneObject* multiObj_ = nullptr;
  SceneObject* friendBattleButton_ = nullptr;
  SceneObject* randomBattleButton_ = nullptr;
  SceneObject* ruleText_TA_ = nullptr;
  SceneObject* ruleText_EL_ = nullptr;
  SceneObject* ruleText_RW_ = nullptr;
  SceneObject* settingsText_ = nullptr;
  SceneObject* settingsButton_ = nullptr;
  SceneObject* settingsButton2_ = nullptr;
  SceneObject* rankingBillboard_TA_ = nullptr;
  SceneObject* rankingBillboard_EL_ = nullptr;
  SceneObject* ranking_TA_ = nullptr;
  SceneObject* ranking_EL_ = nullptr;
  SceneObject* billboardTAObj_ = nullptr;
  SceneObject* billboardELObj_ = nullptr;
  SceneObject* backToMenuButton_ = nullptr;
  SceneObject* cancelButton_ = nullptr;
  SceneObject* textFieldObj_ = nullptr;
  SceneObject* warningTextObj_ = nullptr;
  SceneObject* bestScoreObj_ = nullptr;
  SceneObject* timeAttackScoreObj_ = nullptr;
  SceneObject* timeAttack2ScoreObj_ = nullptr;
  SceneObject* endLessScoreObj_ = nullptr;
  SceneObject* endLess2ScoreObj_ = nullptr;

  Animator* timeAttack_ = nullptr;
  Animator* endLess_ = nullptr;
  Animator* multi_ = nullptr;
  Animator* friend_ = nullptr;
  Animator* random_ = nullptr;
  Text* timeAttackScoreText_ = nullptr;
  Text* timeAttackScore2Text_ = nullptr;
  Text* endLessScoreText_ = nullptr;
  Text* endLessScore2Text_ = nullptr;
  int32_t timeAttackScore_ = 0;
  int32_t endLessScore_ = 0;
  bool ruleTA_ = false;
  bool ruleEL_ = false;
  bool isRankingTA_ = false;
  bool isRankingEL_ = false;
  bool isSetting_ = false;
};

}  // namespace sky
