// The climb camera: landing targets, following without swinging, the backdrops with height,
// and the finish sweep of both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "climb/el_button.h"
#include "climb/el_camera_controller.h"
#include "climb/score_controller.h"
#include "climb/ta_button.h"
#include "climb/ta_camera_controller.h"
#include "climb_fixture.h"
#include "platform/gfx/sprite.h"
#include "platform/ui/text.h"

namespace sky::test {
namespace {

constexpr float kEps = 1e-4f;

class CameraTest : public ::testing::Test {
 protected:
  TACameraController& Start(Mode mode) {
    fx.Start(mode);
    fx.Frame();
    return fx.Get<TACameraController>("Main Camera");
  }
  float ViewY() { return fx.Obj("Main Camera").Position().y; }
  float NightAlpha(const char* name) { return fx.Obj(name).GetPart<Sprite>()->GetColor().a; }

  ClimbFixture fx;
};

TEST_F(CameraTest, LandingAimsTheViewTwoAboveWithHalvesToEven) {
  struct Case {
    float landingY;
    float high;
  } cases[] = {{4.5f, 6.0f}, {5.5f, 8.0f}, {1.085f, 3.0f}, {0.5f, 2.0f}, {10.3f, 12.0f}};
  TACameraController& camera = Start(Mode::TimeAttack);
  for (const Case& c : cases) {
    camera.ChangeCameraPos({-1.0f, c.landingY});
    EXPECT_EQ(camera.High(), c.high) << "landing at " << c.landingY;
  }
}

// Up from the start and down after a lower landing, at frame times that do not divide the
// distance: the view moves monotonically, then rests at the target or less than one step below.
TEST_F(CameraTest, ViewApproachesTheTargetWithoutSwinging) {
  struct Case {
    float firstLanding;   // aims the view from 3 up to landing + 2
    float secondLanding;  // then down (or up) to this landing + 2
    float dt;
  } cases[] = {{7.0f, 7.0f, 1.0f / 60.0f}, {13.0f, 4.0f, 0.0173f}, {13.0f, 4.0f, 1.0f / 30.0f},
               {4.0f, 19.0f, 0.011f}};
  for (const Case& c : cases) {
    ClimbFixture local;
    local.Start(Mode::TimeAttack);
    local.Frame(c.dt);
    auto& camera = local.Get<TACameraController>("Main Camera");
    SceneObject& view = local.Obj("Main Camera");
    for (float landing : {c.firstLanding, c.secondLanding}) {
      camera.ChangeCameraPos({1.0f, landing});
      const float target = camera.High();
      const float step = TACameraController::kFollowSpeed * c.dt;
      const float from = view.Position().y;
      const float dir = target >= from ? 1.0f : -1.0f;
      float last = from;
      for (int i = 0; i < 300; ++i) {
        local.Frame(c.dt);
        const float y = view.Position().y;
        ASSERT_GE((y - last) * dir, -kEps) << "turned back at frame " << i << ", dt " << c.dt;
        last = y;
      }
      EXPECT_LE(last, target + kEps) << "dt " << c.dt << ", target " << target;
      EXPECT_GT(last, target - step - kEps) << "dt " << c.dt << ", target " << target;
      local.Frame(c.dt);
      EXPECT_NEAR(view.Position().y, last, kEps) << "not at rest, dt " << c.dt;
    }
  }
}

// The view is put at a height by hand; with the follow target where the view stands, nothing
// else moves it.
TEST_F(CameraTest, NightSkyAndMountainFollowTheViewHeight) {
  struct Case {
    Mode mode;
    float viewY;
    float night;                  // opacity of the first night sprite
    std::optional<float> dark;    // of the dark one; nullopt: untouched
    float mountain;
    float moon = 0.0f;            // Endless: none until the dark night is fully in
  } cases[] = {
      {Mode::TimeAttack, 80.0f, 0.5f, std::nullopt, 7.6f},
      {Mode::TimeAttack, 110.0f, 1.0f, std::nullopt, 10.6f},
      {Mode::TimeAttack, 140.0f, 1.5f, std::nullopt, 13.6f},  // not clamped: shows opaque
      {Mode::TimeAttack, 50.0f, 0.0f, std::nullopt, 4.6f},
      {Mode::EndLess, 245.0f, 0.5f, std::nullopt, 9.64f},
      {Mode::EndLess, 390.0f, 180.0f / 70.0f, 0.5f, 15.44f},
      {Mode::EndLess, 419.0f, 209.0f / 70.0f, 59.0f / 60.0f, 16.6f},
      {Mode::EndLess, 420.0f, 3.0f, 1.0f, 16.64f},
      {Mode::EndLess, 425.0f, 215.0f / 70.0f, 65.0f / 60.0f, 16.84f, 0.5f},
      {Mode::EndLess, 80.0f, 0.0f, std::nullopt, 3.04f},
  };
  for (const Case& c : cases) {
    ClimbFixture local;
    local.Start(c.mode);
    local.Frame();
    SceneObject& view = local.Obj("Main Camera");
    view.SetPosition({0.0f, c.viewY});
    local.Frame();
    EXPECT_EQ(view.Position().y, c.viewY);
    EXPECT_NEAR(local.Obj("Night").GetPart<Sprite>()->GetColor().a, c.night, kEps) << c.viewY;
    EXPECT_NEAR(local.Obj("Mountain").LocalPosition().y, -c.mountain, kEps) << c.viewY;
    if (c.mode == Mode::EndLess) {
      EXPECT_NEAR(local.Obj("DarkNight").GetPart<Sprite>()->GetColor().a, c.dark.value_or(0.25f), kEps)
          << c.viewY;
      EXPECT_NEAR(local.Obj("Moon").GetPart<Sprite>()->GetColor().a, c.moon, kEps) << c.viewY;
    }
  }
}

// A fall brings the view down through the fade; the sky keeps what has faded in, fades on only
// above the highest view so far, and the finish's sweep fades it in once more from nothing,
// the moon only once the dark night is fully in again.
TEST_F(CameraTest, NightStaysWhenTheViewComesDownAndFadesInAgainOnlyInTheSweep) {
  ClimbFixture local;
  local.Start(Mode::EndLess);
  local.Frame();
  auto& camera = local.Get<TACameraController>("Main Camera");
  SceneObject& view = local.Obj("Main Camera");
  struct Step {
    float viewY;
    float dark;
    float moon;
  } steps[] = {{390.0f, 0.5f, 0.0f},         {375.0f, 0.5f, 0.0f},         {350.0f, 0.5f, 0.0f},
               {385.0f, 0.5f, 0.0f},         {402.0f, 0.7f, 0.0f},         {424.0f, 64.0f / 60.0f, 0.4f},
               {400.0f, 64.0f / 60.0f, 0.4f}, {430.0f, 70.0f / 60.0f, 1.0f}, {400.0f, 70.0f / 60.0f, 1.0f}};
  for (const Step& s : steps) {
    view.SetPosition({0.0f, s.viewY});
    local.Frame();
    EXPECT_NEAR(local.Obj("DarkNight").GetPart<Sprite>()->GetColor().a, s.dark, kEps) << s.viewY;
    EXPECT_NEAR(local.Obj("Moon").GetPart<Sprite>()->GetColor().a, s.moon, kEps) << s.viewY;
  }
  camera.MoveClearCamera({-1.0f, 450.0f});
  std::vector<float> sweep, moon;
  bool dropped = false;
  while (!local.Obj("TimeUpPanel").ActiveSelf() && local.E().Time() < 60.0) {
    local.Frame();
    dropped = dropped || view.Position().y == TACameraController::kSweepStart;
    if (!dropped) continue;
    const float dark = local.Obj("DarkNight").GetPart<Sprite>()->GetColor().a;
    sweep.push_back(dark);
    moon.push_back(local.Obj("Moon").GetPart<Sprite>()->GetColor().a);
    if (dark < 1.0f) {
      EXPECT_EQ(moon.back(), 0.0f) << "moon over a half-dark sky at " << view.Position().y;
    }
  }
  ASSERT_TRUE(local.Obj("TimeUpPanel").ActiveSelf());
  ASSERT_FALSE(sweep.empty());
  EXPECT_TRUE(std::is_sorted(sweep.begin(), sweep.end()));
  EXPECT_TRUE(std::is_sorted(moon.begin(), moon.end()));
  EXPECT_EQ(sweep.front(), 0.0f);
  EXPECT_EQ(moon.front(), 0.0f);
  EXPECT_GT(sweep.back(), 1.0f);
  EXPECT_GT(moon.back(), 1.0f);
}

// When each step of the finish happens, measured from the call of MoveClearCamera.
struct Timeline {
  std::optional<double> drop, counter, sweep, panel;
  std::vector<float> sweepSteps;  // view rise per frame while sweeping
  float followedUntilDrop = 0.0f;
};

Timeline RunFinish(ClimbFixture& fx, float climberY) {
  auto& camera = fx.Get<TACameraController>("Main Camera");
  SceneObject& view = fx.Obj("Main Camera");
  // Let the view climb first, so the drop to the bottom shows.
  camera.ChangeCameraPos({-1.0f, 20.0f});
  fx.RunFor(1.0);
  const double t0 = fx.E().Time();
  const float before = view.Position().y;
  camera.MoveClearCamera({-1.0f, climberY});
  Timeline t;
  float last = view.Position().y;
  if (last == TACameraController::kSweepStart) t.drop = 0.0;
  while (fx.E().Time() - t0 < 8.0) {
    fx.Frame();
    const double at = fx.E().Time() - t0;
    const float y = view.Position().y;
    if (!t.drop && y == TACameraController::kSweepStart) {
      t.drop = at;
      t.followedUntilDrop = last - before;
    }
    if (!t.counter && fx.Obj("ScoreCounter").ActiveSelf()) t.counter = at;
    if (!t.sweep && camera.IsFinished()) t.sweep = at;
    if (t.sweep && !t.panel && y > last) t.sweepSteps.push_back(y - last);
    if (!t.panel && fx.Obj("TimeUpPanel").ActiveSelf()) t.panel = at;
    last = y;
  }
  return t;
}

// A sequence's wait ends in the first frame at or after its time.
void ExpectAt(const std::optional<double>& at, double expected, const char* what) {
  ASSERT_TRUE(at.has_value()) << what << " never happened";
  EXPECT_GE(*at, expected - 1e-6) << what;
  EXPECT_LT(*at, expected + ClimbFixture::kDt + 1e-6) << what;
}

TEST_F(CameraTest, FinishDropsShowsTheCounterAndSweepsUpToTheClimber) {
  struct Case {
    Mode mode;
    double drop, counter, sweep;
    float speed;
  } cases[] = {{Mode::TimeAttack, 0.0, 0.3, 0.8, 12.0f}, {Mode::EndLess, 2.0, 2.5, 3.0, 14.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SceneOf(c.mode));
    ClimbFixture local;
    local.Start(c.mode);
    local.RunFor(3.1);  // past the countdown, which shows the time display
    const float climberY = 10.0f;
    const Timeline t = RunFinish(local, climberY);
    ExpectAt(t.drop, c.drop, "drop");
    ExpectAt(t.counter, c.counter, "score counter");
    ExpectAt(t.sweep, c.sweep, "sweep start");
    // The sweep runs from 3 to the climber's y + 1 at the mode's speed; its last step stops
    // at the end height, and the result follows once a physics step has seen the view there.
    const double sweepTime = (climberY + 1.0f - 3.0f) / c.speed;
    ASSERT_TRUE(t.panel.has_value());
    EXPECT_GT(*t.panel, *t.sweep + sweepTime);
    EXPECT_LT(*t.panel, *t.sweep + sweepTime + 2.5 * ClimbFixture::kDt);
    ASSERT_GE(t.sweepSteps.size(), 2u);
    for (size_t i = 0; i + 1 < t.sweepSteps.size(); ++i)
      EXPECT_NEAR(t.sweepSteps[i], c.speed * ClimbFixture::kDt, kEps);
    EXPECT_LE(t.sweepSteps.back(), c.speed * ClimbFixture::kDt + kEps);
    auto& camera = local.Get<TACameraController>("Main Camera");
    EXPECT_FALSE(camera.IsFinished());
    EXPECT_EQ(local.Obj("Main Camera").Position().y, climberY + 1.0f);
    // The best score was handled at the top: the result shows the counted score as a record.
    auto& score = local.Get<ScoreController>("ScoreCounter");
    EXPECT_EQ(local.Obj("Score1").GetPart<Text>()->Value(), std::to_string(score.Score()));
    EXPECT_TRUE(local.Obj("NewRecord").ActiveSelf());
    if (c.mode == Mode::TimeAttack) {
      EXPECT_EQ(t.followedUntilDrop, 0.0f);
      EXPECT_FALSE(local.Obj("TimerText1").ActiveSelf());
      EXPECT_TRUE(local.Get<TAButton>("Buttons").IsGameOver());
    } else {
      EXPECT_GT(t.followedUntilDrop, 5.0f) << "the view kept following for two seconds";
      EXPECT_TRUE(local.Get<ELButton>("Buttons").IsGameOver());
    }
  }
}

TEST_F(CameraTest, RunOverIsMarkedOnTheButtonsAtOnce) {
  for (Mode mode : {Mode::TimeAttack, Mode::EndLess}) {
    ClimbFixture local;
    local.Start(mode);
    local.Frame();
    local.Get<TACameraController>("Main Camera").MoveClearCamera({-1.0f, 6.0f});
    EXPECT_TRUE(local.Get<TAButton>("Buttons").IsGameOver()) << SceneOf(mode);
  }
}

TEST_F(CameraTest, TapsSwitchTheSweepSpeedOnlyOnceTheSweepRuns) {
  struct Case {
    Mode mode;
    float normal;
  } cases[] = {{Mode::TimeAttack, 12.0f}, {Mode::EndLess, 14.0f}};
  for (const Case& c : cases) {
    ClimbFixture local;
    local.Start(c.mode);
    local.Frame();
    auto& camera = local.Get<TACameraController>("Main Camera");
    camera.MoveClearCamera({-1.0f, 60.0f});
    local.Tap();
    EXPECT_EQ(camera.CameraSpeed(), c.normal) << "a tap before the sweep changes nothing";
    local.RunFor(3.1);
    ASSERT_TRUE(camera.IsFinished());
    local.Tap();
    EXPECT_EQ(camera.CameraSpeed(), 50.0f);
    const float y = local.Obj("Main Camera").Position().y;
    local.Frame();
    EXPECT_NEAR(local.Obj("Main Camera").Position().y - y, 50.0f * ClimbFixture::kDt, kEps);
    local.Tap();
    EXPECT_EQ(camera.CameraSpeed(), c.normal);
  }
}

TEST_F(CameraTest, FinalHeightBelowTwoEndsTheSweepInItsFirstFrame) {
  TACameraController& camera = Start(Mode::TimeAttack);
  camera.MoveClearCamera({-1.0f, 1.5f});
  EXPECT_EQ(camera.PlayerPos(), 2.5f);
  const double t0 = fx.E().Time();
  while (!camera.IsFinished() && fx.E().Time() - t0 < 2.0) fx.Frame();
  ASSERT_TRUE(camera.IsFinished());
  EXPECT_FALSE(fx.Obj("TimeUpPanel").ActiveSelf());
  fx.Frame();
  EXPECT_FALSE(camera.IsFinished());
  EXPECT_TRUE(fx.Obj("TimeUpPanel").ActiveSelf());
  EXPECT_TRUE(fx.Obj("Score1").ActiveSelf()) << "the best score was handled";
  EXPECT_EQ(ViewY(), 3.0f) << "the view never rose";
}

// The drop to the bottom of the column resets the backdrops, also the Endless dark night and
// its moon.
TEST_F(CameraTest, FinishResetsTheBackdrops) {
  for (Mode mode : {Mode::TimeAttack, Mode::EndLess}) {
    ClimbFixture local;
    local.Start(mode);
    local.Frame();
    auto& camera = local.Get<TACameraController>("Main Camera");
    SceneObject& view = local.Obj("Main Camera");
    view.SetPosition({0.0f, 440.0f});
    local.Frame();
    ASSERT_GT(local.Obj("Night").GetPart<Sprite>()->GetColor().a, 0.0f);
    if (mode == Mode::EndLess) {
      ASSERT_GT(local.Obj("Moon").GetPart<Sprite>()->GetColor().a, 0.0f);
    }
    camera.MoveClearCamera({-1.0f, 6.0f});
    while (view.Position().y != 3.0f && local.E().Time() < 5.0) local.Frame();
    ASSERT_EQ(view.Position().y, 3.0f);
    EXPECT_EQ(camera.MountainPos(), 0.0f);
    EXPECT_EQ(camera.AlphaNight(), 0.0f);
    EXPECT_EQ(local.Obj("Mountain").LocalPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(local.Obj("Night").GetPart<Sprite>()->GetColor(), (Color{1, 1, 1, 0}));
    if (mode == Mode::EndLess) {
      EXPECT_EQ(local.Obj("DarkNight").GetPart<Sprite>()->GetColor(), (Color{1, 1, 1, 0}));
      EXPECT_EQ(local.Obj("Moon").GetPart<Sprite>()->GetColor(), (Color{1, 1, 1, 0}));
      EXPECT_EQ(local.Get<ELCameraController>("Main Camera").AlphaMoon(), 0.0f);
    }
  }
}

}  // namespace
}  // namespace sky::test
