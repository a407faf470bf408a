// A long climb keeps only the platforms near the view: those far below are put away and come
// back when the climber drops down to them and when the finish sweeps the column to count them.
#include <gtest/gtest.h>

#include <vector>

#include "climb/ta_camera_controller.h"
#include "real_climb.h"

namespace sky::test {
namespace {

constexpr int kLandings = 30;  // 90 units up: most of the column lies far below the view

int ActivePlatforms(RealClimb& run) {
  int n = 0;
  for (SceneObject* p : run.Platforms()) n += p->ActiveInHierarchy();
  return n;
}

// Lands on every platform in turn; returns the lane of each (index 1 is the platform at 3).
std::vector<float> Climb(RealClimb& run) {
  std::vector<float> lanes{0.0f};
  for (int landing = 0; landing < kLandings; ++landing) {
    run.Until(3.25 + 0.75 * landing);
    EXPECT_TRUE(run.JumpTowardsNextPlatform()) << "landing " << landing;
    run.Until(3.25 + 0.75 * landing + 0.7);
    lanes.push_back(run.Climber().Position().x < 0.0f ? -1.0f : 1.0f);
  }
  EXPECT_NEAR(run.Climber().Position().y, 0.45f + 3.0f * kLandings, 0.1f);
  return lanes;
}

TEST(PlatformShelf, AClimbHoldsOnlyThePlatformsNearTheViewAndTheFinishCountsThemAll) {
  RealClimb run("EndLess", 3);
  run.HoldEnemiesBack();
  Climb(run);
  // The view is 10 high; what lies more than 15 below it is away, what is above it not made yet.
  EXPECT_LE(ActivePlatforms(run), 12);
  EXPECT_LE(static_cast<int>(run.Platforms().size()), 13) << "the platforms put away are freed";
  const auto away = run.Obj("Main Camera").GetComponent<TACameraController>()->Shelf().AwayPlaces();
  EXPECT_EQ(static_cast<int>(away.size()) + ActivePlatforms(run), kLandings + 1);

  run.Controller().MoveCamera();  // the run ends as a hit ends it
  run.Until(run.Now() + 20.0);
  EXPECT_TRUE(run.Obj("Result Panel").ActiveSelf());
  EXPECT_EQ(run.Score(), kLandings);
  EXPECT_EQ(ActivePlatforms(run), kLandings + 1) << "every platform is back for the sweep";
  EXPECT_TRUE(run.Obj("Main Camera").GetComponent<TACameraController>()->Shelf().AwayPlaces().empty());
}

TEST(PlatformShelf, PlatformsComeBackAsTheClimberDropsDownTheColumn) {
  RealClimb run("EndLess", 3);
  run.HoldEnemiesBack();
  const std::vector<float> lanes = Climb(run);
  // Down the column a platform at a time: each drop lands on the next one below in its lane.
  int level = kLandings;
  while (level > 10) {
    int below = level - 1;
    while (below > 0 && lanes[below] != lanes[level]) --below;
    run.Swipe(0.0f, -300.0f);
    run.Until(run.Now() + 1.5);
    ASSERT_TRUE(run.Controller().IsGrounded()) << "from the platform at " << 3 * level;
    ASSERT_NEAR(run.Climber().Position().y, 0.45f + 3.0f * below, 0.1f)
        << "the drop from " << 3 * level << " fell through a platform that was away";
    level = below;
  }
}

}  // namespace
}  // namespace sky::test
