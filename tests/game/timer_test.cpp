// The start countdown of both modes and the Time Attack time limit.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "climb/ta_timer.h"
#include "climb_fixture.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/text.h"
#include "shell/pref_keys.h"

namespace sky::test {
namespace {

// Steps climb scenes on the simulated clock to check when the countdown lets the climber go, and
// how the Time Attack limit ends the run, with a pause or an enemy hit in between. RunTimeLimit
// plays a run to its end and collects what the display showed, which the limit test compares
// afterwards; the later tests let time pass with RunFor and inspect timer, climber and camera at
// chosen moments. An event is seen only at the end of a frame, so time checks allow for a frame or
// two.
constexpr double kDt = ClimbFixture::kDt;

TEST(TimerTest, CountsThreeTwoOneThenLetsTheSelectedClimberGo) {
  struct Case {
    Mode mode;
    int32_t charactorNum;
    const char* selected;  // nullptr: no climber is activated
  } cases[] = {{Mode::TimeAttack, 1, "Rabbit"},
               {Mode::TimeAttack, 2, "Squirrel"},
               {Mode::EndLess, 2, "Squirrel"},
               {Mode::EndLess, 1, "Rabbit"},
               {Mode::TimeAttack, 3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SceneOf(c.mode)) + " charactorNum " + std::to_string(c.charactorNum));
    ClimbFixture fx;
    fx.charactorNum = c.charactorNum;
    fx.Start(c.mode);
    const bool ta = c.mode == Mode::TimeAttack;
    // The two modes name their countdown objects differently; in both, the companion text must
    // match the display in every frame.
    SceneObject& display = fx.Obj(ta ? "CountDown1" : "CountDownText1");
    SceneObject& companion = fx.Obj(ta ? "CountDown2" : "CountDownText2");
    std::map<std::string, double> firstShown;
    std::optional<double> hidden;
    std::optional<double> released;
    // This frame completes the start-up before the clock is read, so "3" is already on display at
    // exactly 0.0.
    fx.Frame();
    const double t0 = fx.E().Time();
    while (fx.E().Time() - t0 < 3.5) {
      const std::string& shown = display.GetPart<Text>()->Value();
      EXPECT_EQ(companion.GetPart<Text>()->Value(), shown);
      // Only the first sighting of a text is kept, and only while the display is active, because
      // its last text remains after it is hidden.
      if (display.ActiveSelf() && !firstShown.count(shown)) firstShown[shown] = fx.E().Time() - t0;
      if (!hidden && !display.ActiveSelf()) hidden = fx.E().Time() - t0;
      if (c.selected && !released && fx.Get<TAPlayerController>(c.selected).IsReady())
        released = fx.E().Time() - t0;
      fx.Frame();
    }
    // The times for "2" and "1" are taken from the measured map itself, so this compares the set
    // of texts and the zero time of "3". A text that never appeared would be inserted here as 0.0
    // and fail the checks below.
    EXPECT_EQ(firstShown, (std::map<std::string, double>{
                              {"3", 0.0}, {"2", firstShown["2"]}, {"1", firstShown["1"]}}));
    EXPECT_NEAR(firstShown["2"], 1.0, kDt);
    EXPECT_NEAR(firstShown["1"], 2.0, kDt);
    ASSERT_TRUE(hidden.has_value());
    // The countdown must vanish in the first frame at or after three seconds; the 1e-6 absorbs
    // rounding in the summed frame times.
    EXPECT_GE(*hidden, 3.0 - 1e-6);
    EXPECT_LT(*hidden, 3.0 + kDt + 1e-6);
    EXPECT_EQ(display.GetPart<Text>()->Value(), "1") << "no text follows the 1";

    EXPECT_EQ(fx.Obj("Rabbit").ActiveSelf(), c.charactorNum == 1);
    EXPECT_EQ(fx.Obj("Squirrel").ActiveSelf(), c.charactorNum == 2);
    if (c.selected) {
      ASSERT_TRUE(released.has_value());
      // Both times are sampled in the same pass of the loop, so exact equality means the same
      // frame.
      EXPECT_EQ(*released, *hidden) << "the climber is let go as the countdown disappears";
      EXPECT_TRUE(fx.Obj("PauseButton").ActiveSelf());
    }
    if (ta) {
      EXPECT_TRUE(fx.Obj("TimerText1").ActiveSelf());
      EXPECT_TRUE(fx.Get<TATimer>("Timer").IsReady());
    }
  }
}

// Runs the Time Attack limit to its end at the given frame time, noting every text shown.
struct LimitRun {
  // Each text is entered once per change, not once per frame.
  std::vector<std::string> shown;
  int highlights = 0;
  float leftAtHighlight = 0.0f;
  // Stays empty if the run did not end before RunTimeLimit gave up.
  std::optional<float> leftAtEnd;
};

LimitRun RunTimeLimit(ClimbFixture& fx, float dt) {
  auto& timer = fx.Get<TATimer>("Timer");
  auto& rabbit = fx.Get<TAPlayerController>("Rabbit");
  SceneObject& text1 = fx.Obj("TimerText1");
  LimitRun run;
  Vector2 scale = text1.LocalScale();
  // Three seconds of countdown and a limit shown from 30 finish well before 40, so the second
  // condition only stops a run that would never end.
  while (!rabbit.IsGameOver() && fx.E().Time() < 40.0) {
    fx.Frame(dt);
    const std::string& value = text1.GetPart<Text>()->Value();
    if (value.empty()) continue;  // still counting down
    // Frames showing 30, 30, 29 add just 30 and 29, while a text that came back later would be
    // entered again and spoil the expected sequence.
    if (run.shown.empty() || run.shown.back() != value) run.shown.push_back(value);
    if (text1.LocalScale() != scale) {
      ++run.highlights;
      run.leftAtHighlight = timer.TimeLeft();
      scale = text1.LocalScale();
    }
  }
  if (rabbit.IsGameOver()) run.leftAtEnd = timer.TimeLeft();
  return run;
}

TEST(TimerTest, TimeLimitCountsDownToZeroHighlightsOnceAndEndsTheRun) {
  // A second is not a whole number of 0.03 s frames, so the second value checks the limit when
  // frames don't fall on full seconds.
  for (float dt : {1.0f / 60.0f, 0.03f}) {
    SCOPED_TRACE("dt " + std::to_string(dt));
    ClimbFixture fx;
    fx.Start(Mode::TimeAttack);
    const LimitRun run = RunTimeLimit(fx, dt);
    std::vector<std::string> expected;
    for (int s = 30; s >= 0; --s) expected.push_back(std::to_string(s));
    EXPECT_EQ(run.shown, expected);
    EXPECT_EQ(run.highlights, 1);
    EXPECT_LT(run.leftAtHighlight, 3.5f);
    // The highlight belongs to the first frame below 3.5 seconds left: with 0.03 s frames, between
    // 3.47 and 3.5. The 1e-4 allows for float rounding.
    EXPECT_GE(run.leftAtHighlight, 3.5f - dt - 1e-4f);
    EXPECT_EQ(fx.Obj("TimerText1").LocalScale(), Vector2(1.5f, 1.5f));
    EXPECT_EQ(fx.Obj("TimerText2").GetPart<Text>()->GetColor(), (Color{1, 0, 0, 1}));
    ASSERT_TRUE(run.leftAtEnd.has_value()) << "the time limit never ended the run";
    EXPECT_LE(*run.leftAtEnd, 0.0f);
    EXPECT_FALSE(fx.Get<TATimer>("Timer").IsReady());
    fx.RunFor(0.5, dt);
    EXPECT_EQ(fx.Obj("TimerText2").GetPart<Text>()->Value(), "0") << "the last text stays";
  }
}

TEST(TimerTest, PausingDoesNotStopTheTimeLimit) {
  ClimbFixture fx;
  fx.Start(Mode::TimeAttack);
  fx.RunFor(5.0);
  auto& timer = fx.Get<TATimer>("Timer");
  const float before = timer.TimeLeft();
  fx.E().Call("TAButton", "PauseGame", "");
  fx.RunFor(10.0);
  ASSERT_TRUE(fx.Obj("PauseScreen").ActiveSelf());
  EXPECT_NEAR(before - timer.TimeLeft(), 10.0f, 2 * kDt);
  fx.E().Call("TAButton", "BackToGame", "");
  // Stops about 0.1 s short of the limit. With 28 s left before the pause, 10 pass while paused
  // and 17.9 here, so the climber is still playing; the next 0.2 s cross zero.
  fx.RunFor(before - 10.0f - 0.1f);
  EXPECT_FALSE(fx.Get<TAPlayerController>("Rabbit").IsGameOver());
  fx.RunFor(0.2);
  EXPECT_TRUE(fx.Get<TAPlayerController>("Rabbit").IsGameOver()) << "ten seconds less of play";
}

// An enemy hit ends the run early; the limit keeps counting and, at zero, only closes a pause
// screen: the run keeps its one finish and its one result.
TEST(TimerTest, HitBeforeTheTimeIsUpAndTheSecondEndOfTheRun) {
  ClimbFixture fx;
  fx.Start(Mode::TimeAttack);
  fx.RunFor(5.0);
  auto& rabbit = fx.Get<TAPlayerController>("Rabbit");
  auto& camera = fx.Get<TACameraController>("Main Camera");
  auto& timer = fx.Get<TATimer>("Timer");
  SceneObject& eagle = fx.Obj("Eagle");
  // The eagle is moved while inactive, so it first appears right on the climber.
  eagle.SetPosition(fx.Obj("Rabbit").Position());
  eagle.SetActive(true);
  fx.Frame();
  fx.Frame();
  ASSERT_TRUE(rabbit.TouchedMob());
  ASSERT_TRUE(rabbit.IsGameOver());
  // With the eagle gone, another hit can't be the cause of anything that follows.
  eagle.SetActive(false);
  const std::string shownAtHit = fx.Obj("TimerText1").GetPart<Text>()->Value();

  fx.RunFor(1.1);  // the climber's one second, then the camera's finish
  EXPECT_FALSE(fx.Obj("TimerText1").ActiveSelf()) << "the finish hides the time display";
  const float firstEnd = camera.PlayerPos();
  EXPECT_FLOAT_EQ(firstEnd, rabbit.StandPos().y + 1.0f) << "where the climber stood when hit";
  fx.RunFor(2.0);
  EXPECT_NE(fx.Obj("TimerText1").GetPart<Text>()->Value(), shownAtHit) << "the limit kept counting";
  EXPECT_TRUE(timer.IsReady());
  ASSERT_TRUE(fx.Obj("TimeUpPanel").ActiveSelf()) << "the first finish is complete";
  // Opening the pause screen after the finish gives the second end of the run something visible to
  // close.
  fx.E().Call("TAButton", "PauseGame", "");
  ASSERT_TRUE(fx.Obj("PauseScreen").ActiveSelf());

  const int best = fx.E().GetPrefs().GetInt(keys::kTABestScore, -1);
  // One frame more than the time left, to be sure of passing zero.
  fx.RunFor(timer.TimeLeft() + kDt);
  EXPECT_FALSE(timer.IsReady()) << "the time is up";
  EXPECT_FALSE(fx.Obj("PauseScreen").ActiveSelf()) << "the second end of the run hides it";
  // Leaves time for another finish to show itself, had the limit started one; the end height and
  // the stored best must still equal the values read earlier.
  fx.RunFor(3.0);
  EXPECT_EQ(camera.PlayerPos(), firstEnd) << "the run has one finish";
  EXPECT_FALSE(camera.IsFinished()) << "no second sweep";
  EXPECT_EQ(fx.E().GetPrefs().GetInt(keys::kTABestScore, -1), best);
}

}  // namespace
}  // namespace sky::test
