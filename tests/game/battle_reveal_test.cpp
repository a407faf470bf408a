// The battle camera's winner decision and reveal, the shared platforms and the big eagle's
// battle turn, on two devices in the real battle scene.
#include <algorithm>

#include "battle/mu_enemy_generator.h"
#include "battle/mu_scaffold_generator.h"
#include "battle_harness.h"
#include "climb/big_eagle_controller.h"
#include "shell/names.h"

namespace sky::test {
namespace {

// Final heights reported straight to the camera of the device that owns player 2.
struct Reveal {
  float y1, y2;
  float winner;
  const char* shown;  // on player 2's device
  float firstPanEnd;  // the lower height, where the view pauses
};

TEST(BattleRevealTest, TheWinnerComesFromTheRoundedDifferenceAndTheViewPansLowerThenHigher) {
  const Reveal cases[] = {
      {39.2f, 39.6f, 0.0f, "Draw", 40.2f},  // -0.4 rounds to 0; pans to player 1 first
      {10.5f, 10.0f, 0.0f, "Draw", 11.0f},  // exactly 0.5 goes to the even 0
      {11.5f, 10.0f, 2.0f, "Lose", 11.0f},  // 1.5 goes to 2
      {34.0f, 19.0f, 15.0f, "Lose", 20.0f},
      {0.5f, 12.0f, -12.0f, "Win", 1.5f},   // below the pan's start: its pan ends at once
  };
  for (const Reveal& c : cases) {
    BattleHarness b;
    ASSERT_NO_FATAL_FAILURE(b.Released());
    FindObj(b.E(1), "Timer").SetActive(false);  // no report of the real climbers
    MUCameraController& camera = b.Camera(1);
    camera.GetPlayer1Pos({0, c.y1}, false);
    camera.GetPlayer2Pos({0, c.y2}, true);
    b.Frame();
    EXPECT_EQ(FindObj(b.E(1), "Main Camera").Position().y, 3.0f);
    EXPECT_FALSE(b.Active(1, "Time Left"));
    float firstPanEnd = -1;
    float speedAfterTap = 0, speedAfterTwoTaps = 0;
    for (int i = 0; i < 60 * 12 && !camera.Once(); ++i) {
      if (firstPanEnd < 0 && camera.Count() == 1) firstPanEnd = FindObj(b.E(1), "Main Camera").Position().y;
      if (speedAfterTap == 0 && (camera.TillPlayer1() || camera.TillPlayer2())) {
        b.Tap(1);
        speedAfterTap = camera.CameraSpeed();
        b.Tap(1);
        speedAfterTwoTaps = camera.CameraSpeed();
      }
      b.Frame();
    }
    const std::string label = std::to_string(c.y1) + " vs " + std::to_string(c.y2);
    ASSERT_TRUE(camera.Once()) << label;
    EXPECT_EQ(camera.Winner(), c.winner) << label;
    EXPECT_EQ(camera.CurrentPlayer(), 2) << label;
    EXPECT_TRUE(b.Active(1, c.shown)) << label;
    EXPECT_TRUE(b.Active(1, "Result Panel")) << label;
    EXPECT_EQ(speedAfterTap, 50.0f) << label;
    EXPECT_EQ(speedAfterTwoTaps, 13.0f) << label;
    EXPECT_GE(firstPanEnd, std::max(c.firstPanEnd, 3.0f)) << label;
    EXPECT_LT(firstPanEnd, std::max(c.firstPanEnd, 3.0f) + 1.0f) << label;
    EXPECT_GE(FindObj(b.E(1), "Main Camera").Position().y, std::max(c.y1, c.y2) + 1.0f) << label;
  }
}

TEST(BattleRevealTest, PlatformsAreSharedTwoAboveTheRoundedLandingAtMostOneInAFifthOfASecond) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Random());
  ASSERT_TRUE(b.Until([&] { return b.P2(1) != nullptr; }));
  b.For(0.5);
  const auto& objects = [&]() -> const std::vector<Room::Object>& {
    return b.run->Network()->Logic().Rooms().front()->Objects();
  };
  std::vector<Room::Object> scaffolds;
  for (const auto& o : objects()) if (o.name == "Scaffold") scaffolds.push_back(o);
  ASSERT_EQ(scaffolds.size(), 1u);
  EXPECT_EQ(scaffolds[0].owner, b.Rooms(1).LocalActor());
  EXPECT_EQ(scaffolds[0].y, 3.0f);
  EXPECT_EQ(std::abs(scaffolds[0].x), 1.0f);

  auto& generator = FindComp<MUScaffoldGenerator>(b.E(0), "Scaffold Generator");
  generator.GenerateScaffold(4.5f);
  generator.GenerateScaffold(20.0f);  // within 0.2 s: dropped
  EXPECT_EQ(generator.ScaffoldPos(), 6.0f);
  b.For(0.25);
  generator.GenerateScaffold(5.5f);
  EXPECT_EQ(generator.ScaffoldPos(), 8.0f);
  b.For(0.5);
  std::vector<float> heights;
  for (SceneObject* s : b.E(1).FindAllWithTag(names::kScaffoldTag)) heights.push_back(s->Position().y);
  std::sort(heights.begin(), heights.end());
  EXPECT_EQ(heights, (std::vector<float>{3.0f, 6.0f, 8.0f}));
}

TEST(BattleRevealTest, AClimberTouchTurnsABigEagleAtSpeedFourAndStartsOneMarch) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Released());
  SceneObject* eagle = nullptr;
  ASSERT_TRUE(b.Until([&] { return (eagle = b.E(0).Find("Big Eagle")) != nullptr; }, 15));
  b.Frame();
  auto& big = *eagle->GetComponent<BigEagleController>();
  auto& generator = FindComp<MUEnemyGenerator>(b.E(0), "EnemyGenerator");
  const float scale = eagle->LocalScale().x;
  big.OnTriggerEnter(b.P2(0)->Object());
  EXPECT_EQ(eagle->LocalScale().x, -scale);
  EXPECT_EQ(big.Speed(), 4.0f);
  EXPECT_TRUE(generator.IsOnce());
  EXPECT_TRUE(b.Active(0, "Eagles"));
  // A turned eagle flies off at its new speed and is gone once past the side: touch it again
  // while it is still on its way.
  const int eagleId = eagle->Id();
  b.For(0.5);
  ASSERT_NE(b.E(0).FindById(eagleId), nullptr);
  big.OnTriggerEnter(b.P1(0)->Object());  // turns again, no second march
  EXPECT_EQ(eagle->LocalScale().x, scale);
  EXPECT_TRUE(generator.IsOnce());
  b.For(0.5);
  const float flockX = FindObj(b.E(0), "Eagles").Position().x;
  EXPECT_NEAR(flockX, 5.0f, 0.1f);
  b.Frame();
  EXPECT_LT(FindObj(b.E(0), "Eagles").Position().x, flockX);
  EXPECT_FALSE(b.Active(1, "Eagles"));  // the other device saw none of it
  auto eagles = [&](int d) {
    std::vector<std::pair<std::string, float>> seen;
    for (SceneObject* o : b.E(d).AllObjects())
      if (o->Name() == "Small Eagle" && !o->IsTemplate()) seen.emplace_back(o->Parent()->Name(), o->LocalPosition().y);
    return seen;
  };
  EXPECT_NE(eagles(0), eagles(1));
  b.For(11);
  EXPECT_FALSE(generator.IsOnce());
  EXPECT_FALSE(b.Active(0, "Eagles"));
}

}  // namespace
}  // namespace sky::test
