// The finish sweep counts every platform it passes, at any frame rate and sweep speed: at 50
// units a second the view moves further between two physics steps than the counter and a
// platform are tall together.
#include <gtest/gtest.h>

#include <string>

#include "climb/ta_camera_controller.h"
#include "platform/prefs/prefs.h"
#include "real_climb.h"
#include "shell/pref_keys.h"

namespace sky::test {
namespace {

struct SweepCase {
  double fps;
  bool tap;  // a tap just after the sweep starts switches it to the fast speed
};

class SweepScore : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepScore, CountsAndStoresEveryPlatformBelowTheClimber) {
  const SweepCase c = GetParam();
  RealClimb run("TimeAttack", 2, 1.0 / c.fps);
  run.HoldEnemiesBack();
  for (int landing = 0; landing < 10; ++landing) {
    run.Until(3.25 + 0.75 * landing);
    ASSERT_TRUE(run.JumpTowardsNextPlatform()) << "landing " << landing;
  }
  run.Until(34.9);  // the time limit has ended the run; the sweep has just begun
  const float end = run.Climber().Position().y;
  int below = 0;
  for (SceneObject* p : run.Platforms()) below += p->Position().y < end;
  ASSERT_EQ(below, 10);
  // A tap at this moment once lost two of the ten at 30 and at 60 frames a second.
  run.Until(34.93);
  if (c.tap) run.Swipe(0.0f, 0.0f);
  const auto& camera = *run.Obj("Main Camera").GetComponent<TACameraController>();
  EXPECT_EQ(camera.CameraSpeed(), c.tap ? 50.0f : 12.0f);
  run.Until(40.0);
  EXPECT_EQ(run.Score(), below);
  EXPECT_EQ(run.E().GetPrefs().GetInt(keys::kTABestScore, -1), below);
}

INSTANTIATE_TEST_SUITE_P(FrameRatesAndSpeeds, SweepScore,
                         testing::Values(SweepCase{30, false}, SweepCase{30, true},
                                         SweepCase{60, false}, SweepCase{60, true},
                                         SweepCase{144, false}, SweepCase{144, true}),
                         [](const testing::TestParamInfo<SweepCase>& i) {
                           return std::to_string(static_cast<int>(i.param.fps)) + "fps" +
                                  (i.param.tap ? "Fast" : "Normal");
                         });

}  // namespace
}  // namespace sky::test
