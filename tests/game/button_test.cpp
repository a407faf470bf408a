// The pause and result buttons of both climb modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/case_name.h"
#include "climb/ta_button.h"
#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "climb_fixture.h"

namespace sky::test {
namespace {

// The labels that pausing hides and resuming brings back together. "NewRecord" is left out because
// it goes away with them but does not return.
const char* const kResultTexts[] = {"ScoreMessage", "Score1", "BestScoreMessage", "BestScore1"};

// SetUp starts the mode before each test body runs, so a test that must change the fixture before
// the start cannot use this class.
class ButtonTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override { fx.Start(GetParam()); }
  // The receiver's name is put together from the mode's prefix, so one test body drives the
  // buttons of either mode.
  void Call(const std::string& op) { fx.E().Call(Prefix(GetParam()) + "Button", op, ""); }
  bool Shown(const char* name) { return fx.Obj(name).ActiveSelf(); }
  // These tests leave charactorNum at its default, so the climber in play is the rabbit.
  TAPlayerController& Climber() { return fx.Get<TAPlayerController>("Rabbit"); }

  ClimbFixture fx;
};

TEST_P(ButtonTest, PauseDuringPlayAndResume) {
  // Long enough for the climber to become ready; before that, the loss of readiness checked below
  // would prove nothing.
  fx.RunFor(3.2);
  ASSERT_TRUE(Climber().IsReady());
  ASSERT_TRUE(Shown("PauseButton"));
  Call("PauseGame");
  EXPECT_FALSE(Shown("PauseButton"));
  EXPECT_TRUE(Shown("PauseScreen"));
  EXPECT_FALSE(Shown("TimeUpPanel"));
  // The button switches the screens within the call, but the climber is read only after a frame
  // has run.
  fx.Frame();
  EXPECT_FALSE(Climber().IsReady());
  EXPECT_TRUE(Climber().IsPaused());

  Call("BackToGame");
  EXPECT_TRUE(Shown("PauseButton"));
  EXPECT_FALSE(Shown("PauseScreen"));
  // The same button also resumes from the result screen, where it does show this panel.
  EXPECT_FALSE(Shown("TimeUpPanel")) << "no result during play";
  EXPECT_FALSE(Shown("Score1"));
  fx.Frame();
  EXPECT_TRUE(Climber().IsReady());
  EXPECT_FALSE(Climber().IsPaused()) << "gestures are accepted one frame after the resume";
}

// The result is reached through the real finish; pausing hides it, resuming brings back all
// but the new-record mark, and the pause button as well.
TEST_P(ButtonTest, PauseOnTheResultScreenAndResume) {
  fx.RunFor(3.2);
  // Ends the run directly instead of climbing to a finish. The game counts as over at once, while
  // the panel and its labels are checked only after four more seconds.
  fx.Get<TACameraController>("Main Camera").MoveClearCamera({-1.0f, 4.0f});
  EXPECT_TRUE(fx.Get<TAButton>("Buttons").IsGameOver());
  fx.RunFor(4.0);
  ASSERT_TRUE(Shown("TimeUpPanel"));
  // Must be showing here, or its absence after the resume would say nothing.
  ASSERT_TRUE(Shown("NewRecord"));
  for (const char* name : kResultTexts) ASSERT_TRUE(Shown(name)) << name;

  Call("PauseGame");
  EXPECT_TRUE(Shown("PauseScreen"));
  EXPECT_FALSE(Shown("TimeUpPanel"));
  EXPECT_FALSE(Shown("NewRecord"));
  for (const char* name : kResultTexts) EXPECT_FALSE(Shown(name)) << name;

  Call("BackToGame");
  EXPECT_FALSE(Shown("PauseScreen"));
  EXPECT_TRUE(Shown("TimeUpPanel"));
  EXPECT_TRUE(Shown("PauseButton"));
  EXPECT_FALSE(Shown("NewRecord")) << "the mark is not shown again";
  for (const char* name : kResultTexts) EXPECT_TRUE(Shown(name)) << name;
}

TEST_P(ButtonTest, RestartReloadsTheModeAndBackToMenuLoadsTheMenu) {
  fx.Frame();
  Call("Restart");
  fx.Frame();
  EXPECT_EQ(fx.E().ActiveSceneName(), SceneOf(GetParam()));
  // The active scene's name is the same before and after a restart, so the reload shows only here:
  // one entry from the start, one from the restart.
  EXPECT_EQ(fx.E().Loads(), (std::vector<std::string>{SceneOf(GetParam()), SceneOf(GetParam())}));
  EXPECT_FALSE(fx.Obj("TimeUpPanel").ActiveSelf()) << "a fresh run";
  fx.Frame();
  Call("BackToMenu");
  fx.Frame();
  EXPECT_EQ(fx.E().ActiveSceneName(), "Menu");
}

TEST_P(ButtonTest, ShareSendsTheExactTextWithTheStoreAddressAndReviewOpensIt) {
  fx.Frame();
  Call("Share");
  Call("Review");
  // Stops the test on a wrong count, since the checks below index the first item.
  ASSERT_EQ(fx.System().SharedItems().size(), 1u);
  // Spelled out byte by byte: a line break, two hashtags with one plain space, a line break.
  EXPECT_EQ(fx.System().SharedItems()[0].text,
            "\n#\xE3\x83\x94\xE3\x82\xB3\xE3\x83\xA9\xE3\x83\xB3 "
            "#\xE3\x82\xAA\xE3\x83\xB3\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\xB3"
            "\xE5\xAF\xBE\xE6\x88\xA6\n");
  EXPECT_EQ(fx.System().SharedItems()[0].url, ClimbFixture::kStoreUrl);
  // A single entry: Review opened the address and Share opened nothing.
  EXPECT_EQ(fx.System().Opened(), (std::vector<std::string>{ClimbFixture::kStoreUrl}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ButtonTest, ::testing::Values(Mode::TimeAttack, Mode::EndLess),
                         CaseName());

// Builds its own fixture because the character has to be chosen before Start.
TEST(ButtonSelectionTest, SquirrelSelectedPausesTheSquirrelOnly) {
  ClimbFixture fx;
  fx.charactorNum = 2;
  fx.Start(Mode::TimeAttack);
  fx.RunFor(3.2);
  fx.E().Call("TAButton", "PauseGame", "");
  fx.Frame();
  EXPECT_TRUE(fx.Get<TAPlayerController>("Squirrel").IsPaused());
  // The rabbit can still be looked up when not selected, and the pause must pass it by.
  EXPECT_FALSE(fx.Get<TAPlayerController>("Rabbit").IsPaused());
  EXPECT_EQ(fx.Get<TAButton>("Buttons").CharactorNum(), 2);
}

}  // namespace
}  // namespace sky::test
