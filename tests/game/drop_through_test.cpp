// Dropping through a platform that the sensor below the view has already re-tagged "Score", in
// the real climb scenes: the climber turns solid again on leaving it and lands on what is below.
#include <gtest/gtest.h>

#include "platform/physics/box.h"
#include "real_climb.h"

namespace sky::test {
namespace {

class DropThroughAgain : public testing::TestWithParam<const char*> {};

TEST_P(DropThroughAgain, LandsBelowAPlatformTheSensorHasPassed) {
  RealClimb run(GetParam(), 2);
  run.HoldEnemiesBack();
  for (int jump = 0; jump < 4; ++jump) {
    run.Until(3.25 + 0.75 * jump);
    ASSERT_TRUE(run.JumpTowardsNextPlatform()) << "jump " << jump;
  }
  // Up to the platform at 12 in the right lane, then down through it onto the one at 9, and
  // through that onto the one at 6, which the sensor re-tagged when the view rose to 14.
  for (const float platform : {9.0f, 6.0f}) {
    run.Until(run.Now() + 1.5);
    ASSERT_TRUE(run.Controller().IsGrounded());
    run.Swipe(0.0f, -300.0f);
    ASSERT_TRUE(run.Climber().GetPart<Box>()->IsTrigger());
    run.Until(run.Now() + 1.0);
    ASSERT_TRUE(run.Controller().IsGrounded()) << "dropping onto " << platform;
    EXPECT_NEAR(run.Climber().Position().y, platform + 0.45f, 0.02f);
  }
  SceneObject* under = nullptr;
  for (SceneObject* p : run.Platforms())
    if (p->Position().y == 6.0f) under = p;
  ASSERT_NE(under, nullptr);
  ASSERT_EQ(under->Tag(), names::kScoreTag);

  run.Swipe(0.0f, -300.0f);  // the lane below is empty down to the ground
  run.Until(run.Now() + 1.5);
  EXPECT_FALSE(run.Climber().GetPart<Box>()->IsTrigger());
  EXPECT_TRUE(run.Controller().IsGrounded());
  EXPECT_NEAR(run.Climber().Position().y, 1.085f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(BothModes, DropThroughAgain, testing::Values("TimeAttack", "EndLess"));

}  // namespace
}  // namespace sky::test
