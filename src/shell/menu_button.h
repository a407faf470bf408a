#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"

namespace sky {

class Animator;
class MenuController;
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

  MenuController* Menu() const;
  Animator* TakeAnimator(SceneObject* obj);
  static Text* TakeText(SceneObject* obj);
  static void Show(SceneObject* obj, bool shown);
  static void SetParam(Animator* animator, const char* name, bool value);
  static void SetScore(Text* text, int32_t score);

  SceneObject* menuControllerObj = nullptr;
  SceneObject* timeAttackObj = nullptr;
  SceneObject* endlessObj = nullptr;
  SceneObject* multiObj = nullptr;
  SceneObject* friendBattleButton = nullptr;
  SceneObject* randomBattleButton = nullptr;
  SceneObject* ruleText_TA = nullptr;
  SceneObject* ruleText_EL = nullptr;
  SceneObject* ruleText_RW = nullptr;
  SceneObject* settingsText = nullptr;
  SceneObject* settingsButton = nullptr;
  SceneObject* settingsButton2 = nullptr;
  SceneObject* rankingBillboard_TA = nullptr;
  SceneObject* rankingBillboard_EL = nullptr;
  SceneObject* ranking_TA = nullptr;
  SceneObject* ranking_EL = nullptr;
  SceneObject* billboardTAObj = nullptr;
  SceneObject* billboardELObj = nullptr;
  SceneObject* backToMenuButton = nullptr;
  SceneObject* cancelButton = nullptr;
  SceneObject* textFieldObj = nullptr;
  SceneObject* warningTextObj = nullptr;
  SceneObject* bestScoreObj = nullptr;
  SceneObject* timeAttackScoreObj = nullptr;
  SceneObject* timeAttack2ScoreObj = nullptr;
  SceneObject* endLessScoreObj = nullptr;
  SceneObject* endLess2ScoreObj = nullptr;

  Animator* timeAttack = nullptr;
  Animator* endLess = nullptr;
  Animator* multi = nullptr;
  Animator* friend_ = nullptr;  // `friend` is a C++ keyword, so this one field keeps a mark
  Animator* random = nullptr;
  Text* timeAttackScoreText = nullptr;
  Text* timeAttackScore2Text = nullptr;
  Text* endLessScoreText = nullptr;
  Text* endLessScore2Text = nullptr;
  int32_t timeAttackScore = 0;
  int32_t endLessScore = 0;
  bool ruleTA = false;
  bool ruleEL = false;
  bool isRankingTA = false;
  bool isRankingEL = false;
  bool isSetting = false;
};

}  // namespace sky
