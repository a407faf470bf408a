// The column holds the climber at every height and every moment: its side walls stand from
// below the ground to above the view, however high the view goes and however far below it a
// fallen climber lands.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "climb/column_wall.h"
#include "game_harness.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "real_climb.h"

namespace sky::test {
namespace {

// The inner faces of the walls, less half the climber's width.
constexpr float kColumnHalfWidth = 2.8125f - 0.25f;
// The lowest a climber's centre comes, standing on the ground.
constexpr float kOnGround = 1.08f;

// Runs on frame by frame until `until`, holding the climber to the column all the way.
void ExpectHeldUntil(RealClimb& run, double until, const std::string& what) {
  while (run.Now() < until) {
    run.Until(run.Now() + 1.0 / 60.0);
    const Vector2 at = run.Climber().Position();
    ASSERT_LE(std::fabs(at.x), kColumnHalfWidth + 0.01f) << what << " at " << run.Now();
    ASSERT_GE(at.y, kOnGround - 0.01f) << what << " at " << run.Now();
  }
}

// A fall, then side jumps while the view is still coming down after it: once the climber left
// the column under the right wall here and fell for ever.
TEST(ColumnWalls, HoldASideJumpSoonAfterAFall) {
  RealClimb run("EndLess", 2, 1.0 / 60.0,
                "5.65 swipe 540 900 540 900\n"
                "6.2167 swipe 540 900 780 900\n"
                "6.7333 swipe 540 900 300 900\n"
                "7.25 swipe 540 900 780 900\n"
                "7.7833 swipe 540 900 780 900\n"
                "8.6833 swipe 540 900 780 900\n");
  ASSERT_NO_FATAL_FAILURE(ExpectHeldUntil(run, 12.0, "seed 2"));
  EXPECT_TRUE(run.Controller().IsGrounded());
}

// A small player that climbs, drops through and falls, and jumps to the sides at random moments
// soon after each landing, in both modes and on several seeds.
TEST(ColumnWalls, HoldEverySideJumpAfterFalls) {
  for (const char* scene : {"TimeAttack", "EndLess"}) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      RealClimb run(scene, seed);
      run.HoldEnemiesBack();
      std::mt19937 pick(static_cast<uint32_t>(seed));
      const std::string what = std::string(scene) + " seed " + std::to_string(seed);
      for (double t = 3.25; t < 8.0; t += 0.75) {  // up the column first
        run.Until(t);
        run.JumpTowardsNextPlatform();
      }
      int sideJumps = 0;
      for (int round = 0; round < 12; ++round) {
        if (run.Controller().IsGrounded() && run.Climber().Position().y > 2.5f)
          run.Swipe(0.0f, -300.0f);  // drop through and fall
        ASSERT_NO_FATAL_FAILURE(ExpectHeldUntil(run, run.Now() + 0.4 + 0.1 * (pick() % 5), what));
        for (int jump = 0; jump < 3; ++jump) {
          if (run.Controller().IsGrounded()) {
            run.Swipe(pick() % 2 ? 200.0f : -200.0f, 0.0f);
            ++sideJumps;
          }
          ASSERT_NO_FATAL_FAILURE(
              ExpectHeldUntil(run, run.Now() + 0.1 + 0.1 * (pick() % 6), what));
        }
      }
      EXPECT_GT(sideJumps, 12) << what;
    }
  }
}

// Far up the column the walls are still there: they grow as the view climbs, keeping their foot.
TEST(ColumnWalls, GrowWithTheViewAndStopASideJumpFarUp) {
  GameHarness h;
  h.WriteScene("Column", R"({"objects": [
    {"name": "View", "tag": "MainCamera", "position": [0, 3], "camera": {"height": 10}},
    {"name": "Wall", "position": [3.3125, 6.75], "box": {"size": [1, 20], "friction": 0},
     "components": [{"type": "ColumnWall"}]},
    {"name": "Climber", "active": false,
     "body": {"type": "dynamic", "mass": 1, "gravityScale": 0}, "box": {"size": [0.5, 0.6]}}]})");
  Engine& e = h.Start("Column");
  h.Frames(1);
  SceneObject& wall = *e.Find("Wall");
  const auto* column = wall.GetComponent<ColumnWall>();
  for (const float viewY : {3.0f, 200.0f, 1000.0f, 5000.0f}) {
    e.Find("View")->SetPosition({0.0f, viewY});
    h.Frames(1);
    EXPECT_GE(column->Top(), viewY + 5.0f + ColumnWall::kHeadroom) << viewY;
    EXPECT_FLOAT_EQ(wall.Position().y - wall.GetPart<Box>()->Size().y * 0.5f, -3.25f) << viewY;
    EXPECT_FLOAT_EQ(wall.Position().y + wall.GetPart<Box>()->Size().y * 0.5f, column->Top()) << viewY;
  }
  SceneObject& climber = *e.Find("Climber");
  climber.SetPosition({1.0f, 4990.0f});  // far below the view, as after a long fall
  climber.SetActive(true);
  climber.GetPart<Body>()->SetVelocity({5.3f, 0.0f});
  h.Frames(60);
  EXPECT_NEAR(climber.Position().x, 2.8125f - 0.25f, 0.02f);
  EXPECT_LT(climber.GetPart<Body>()->Velocity().x, 0.01f);
}

}  // namespace
}  // namespace sky::test
