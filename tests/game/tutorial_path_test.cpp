// The first run of the game in the simulator, over the real scenes: the first pick of a mode in
// a fresh menu opens the tutorial, the four lessons lead into the picked mode with the picked
// climber, and from then on the menu goes straight to the mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/tutorial_player.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "shell/menu_controller.h"

namespace sky::test {
namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr Vector2 kMiddle{540.0f, 960.0f};
// The taught gestures in their order: right, left, tap, down (release minus press, pixels).
constexpr Vector2 kLessons[] = {{200.0f, 0.0f}, {-200.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, -200.0f}};

struct Choice {
  const char* modeOperation;  // of MenuButton
  const char* pickOperation;  // of MenuController
  const char* scene;
  int charactor;
  const char* climber;  // the mode scene's climber object the pick activates
  const char* buttons;  // the mode scene's button class
};
void PrintTo(const Choice& c, std::ostream* out) { *out << c.scene << "With" << c.climber; }

const Choice kTimeAttackRabbit{"SelectTimeAttack", "SelectRabbit", "TimeAttack", 1, "Rabbit", "TAButton"};
const Choice kEndLessSquirrel{"SelectEndLess", "SelecteSquirrel", "EndLess", 2, "Squirrel", "ELButton"};

// A fresh installation's run from the menu, stepped frame by frame.
class FirstRun {
 public:
  FirstRun() {
    SimOptions o;
    o.scene = "Menu";
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    sim_->Begin();
    Frames(30);
  }

  Engine& E() { return sim_->GetEngine(); }
  void Frames(int n) {
    frames_ += n;
    sim_->RunUntil(static_cast<double>(frames_) * kDt);
  }
  bool RunUntilScene(const std::string& scene, double seconds) {
    for (int i = 0; i < seconds / kDt && E().ActiveSceneName() != scene; ++i) Frames(1);
    return E().ActiveSceneName() == scene;
  }
  // A mode on the menu screen, then a character once the eagles have come in.
  void Choose(const Choice& c) {
    E().Call("MenuButton", c.modeOperation, "");
    Frames(60);
    E().Call("MenuController", c.pickOperation, "");
  }
  void Swipe(Vector2 stroke) {
    E().GetInput().Press(kMiddle);
    Frames(1);
    E().GetInput().Release(kMiddle + stroke);
    Frames(1);
  }
  // The four lessons, each taught gesture followed by its landing (the last one's fade runs on).
  void Lessons() {
    for (Vector2 stroke : kLessons) {
      Swipe(stroke);
      TutorialPlayer& climber = *E().Find("Rabbit")->GetComponent<TutorialPlayer>();
      for (int i = 0; i < 180 && !climber.IsGrounded(); ++i) Frames(1);
      ASSERT_TRUE(climber.IsGrounded());
      Frames(5);
    }
  }

 private:
  std::unique_ptr<Simulator> sim_;
  long long frames_ = 0;
};

class TutorialFirstRun : public testing::TestWithParam<std::pair<Choice, Choice>> {};

TEST_P(TutorialFirstRun, OpensTheTutorialOnceThenTheMenuGoesStraightToTheMode) {
  const auto& [first, second] = GetParam();
  FirstRun run;
  Prefs& prefs = run.E().GetPrefs();

  run.Choose(first);
  ASSERT_TRUE(run.RunUntilScene("Tutorial", 3.0));
  EXPECT_EQ(prefs.GetString("tutorialName", ""), first.scene);
  EXPECT_FALSE(prefs.GetBool("tutorial", false));

  run.Lessons();
  ASSERT_TRUE(run.RunUntilScene(first.scene, 2.0));
  EXPECT_TRUE(prefs.GetBool("tutorial", false));
  EXPECT_EQ(MenuController::GetCharactorNum(run.E()), first.charactor);
  run.Frames(10);
  EXPECT_TRUE(run.E().Find(first.climber)->ActiveSelf());

  run.E().Call(first.buttons, "BackToMenu", "");
  ASSERT_TRUE(run.RunUntilScene("Menu", 1.0));
  run.Frames(30);
  run.Choose(second);
  ASSERT_TRUE(run.RunUntilScene(second.scene, 3.0));
  EXPECT_EQ(run.E().Loads(),
            (std::vector<std::string>{"Menu", "Tutorial", first.scene, "Menu", second.scene}));
  run.Frames(10);
  EXPECT_TRUE(run.E().Find(second.climber)->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialFirstRun,
                         testing::Values(std::pair{kTimeAttackRabbit, kEndLessSquirrel},
                                         std::pair{kEndLessSquirrel, kTimeAttackRabbit}),
                         CaseName());

}  // namespace
}  // namespace sky::test
