// The battle from both menus to the result on both devices: labels and start positions, the
// countdown and the time limit, the opponent leaving, pausing, and whole battles over a network
// with latency and loss.
#include "battle/mu_game_controller.h"
#include "battle/mu_timer.h"
#include "battle_harness.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "shell/names.h"
#include "shell/se_controller.h"

namespace sky::test {
namespace {

bool ResultShown(BattleHarness& b, int d) {
  return b.Active(d, "Result Panel") && (b.Active(d, "Win") || b.Active(d, "Lose") || b.Active(d, "Draw"));
}

TEST(BattleFlowTest, EachDeviceShowsItsLabelAndItsClimberStartsOnItsSide) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Random());
  ASSERT_TRUE(b.Until([&] { return b.P1(0) && b.P2(1); }));
  EXPECT_TRUE(b.Active(0, "Player1 Label"));
  EXPECT_FALSE(b.Active(0, "Player2 Label"));
  EXPECT_TRUE(b.Active(1, "Player2 Label"));
  EXPECT_FALSE(b.Active(1, "Player1 Label"));
  EXPECT_TRUE(b.P1(0)->IsMine());
  EXPECT_TRUE(b.P2(1)->IsMine());
  ASSERT_TRUE(b.Until([&] { return b.P2(0) && b.P1(1); }, 1.0));
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(b.P1(d)->Object().Position().x, -1.0f) << d;
    EXPECT_EQ(b.P2(d)->Object().Position().x, 1.0f) << d;
    EXPECT_TRUE(b.Rooms(d).MessageHandling());
  }
  // The menu's sound controller came along for its join sound and has stepped aside: lookups
  // find the battle's own, and the old one holds nothing of the unloaded menu.
  const auto se = b.E(0).FindAllWithTag(names::kSETag);
  ASSERT_EQ(se.size(), 1u);
  int retired = 0;
  for (SceneObject* o : b.E(0).AllObjects())
    if (o->Name() == "SE" && o != se[0]) {
      ++retired;
      EXPECT_TRUE(o->Tag().empty());
      o->GetComponent<SEController>()->ChangeVolume();  // no slider any more: nothing happens
      o->GetComponent<SEController>()->SetUpVolume();
    }
  EXPECT_EQ(retired, 1);
  b.For(3.1);
  EXPECT_FALSE(b.Active(0, "Player1 Label"));
  EXPECT_FALSE(b.Active(1, "Player2 Label"));
}

// Per device: when both climbers were first seen, when the countdown began, when they were let
// go (and whether "3" was still up then), the highlight, and the frames both climbers ended in.
TEST(BattleFlowTest, TheTimerCountsDownOnceBothAreSeenReleasesAtTheOneAndEndsBothInOneFrame) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Random());
  struct Seen {
    double both = -1, countDown = -1, released = -1, end1 = -1, end2 = -1;
    bool countDownUpAtRelease = true;
    float scaleAt4 = 0;
  } seen[2];
  const Vector2 scale0 = FindObj(b.E(0), "Time Left").LocalScale();
  for (int i = 0; i < 60 * 45; ++i) {
    b.Frame();
    for (int d = 0; d < 2; ++d) {
      Seen& s = seen[d];
      const double t = b.E(d).Time();
      auto& timer = FindComp<MUTimer>(b.E(d), "Timer");
      if (s.both < 0 && b.P1(d) && b.P2(d)) s.both = t;
      if (s.countDown < 0 && timer.CountDownStarted()) s.countDown = t;
      if (s.released < 0 && b.P1(d) && b.P1(d)->IsReady()) {
        s.released = t;
        s.countDownUpAtRelease = b.Active(d, "Count Down");
        EXPECT_TRUE(b.P2(d)->IsReady());
      }
      if (s.end1 < 0 && b.P1(d) && b.P1(d)->IsGameOver()) s.end1 = t;
      if (s.end2 < 0 && b.P2(d) && b.P2(d)->IsGameOver()) s.end2 = t;
      if (timer.DoneCount() && timer.TimeLeft() < 4.0f && s.scaleAt4 == 0)
        s.scaleAt4 = FindObj(b.E(d), "Time Left").LocalScale().x;
    }
  }
  for (int d = 0; d < 2; ++d) {
    const Seen& s = seen[d];
    ASSERT_GE(s.both, 0) << d;
    EXPECT_GE(s.countDown - s.both, 0.0) << d;
    EXPECT_LE(s.countDown - s.both, 0.1 + 2 * BattleHarness::kFrame) << d;
    EXPECT_NEAR(s.released - s.countDown, 3.0, 2 * BattleHarness::kFrame) << d;
    EXPECT_FALSE(s.countDownUpAtRelease) << d;
    EXPECT_FLOAT_EQ(s.scaleAt4, scale0.x * 1.5f) << d;  // enlarged once, not again
    EXPECT_NEAR(s.end1 - s.released, 30.0, 2 * BattleHarness::kFrame) << d;
    EXPECT_EQ(s.end1, s.end2) << d;
    EXPECT_TRUE(ResultShown(b, d)) << d;
  }
}

TEST(BattleFlowTest, AnOpponentLeavingDuringTheCountdownHandsTheWinAndStopsTheBattle) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Random());
  ASSERT_TRUE(b.Until([&] { return b.Active(0, "Count Down"); }));
  b.E(1).NotifyAppPaused(true);  // the other device goes to the background
  b.For(0.5);
  EXPECT_EQ(b.E(1).ActiveSceneName(), "Menu");
  EXPECT_FALSE(b.Rooms(1).InRoom());
  for (const char* shown : {"Win", "Win Message", "Pause Button"}) EXPECT_TRUE(b.Active(0, shown)) << shown;
  for (const char* hidden : {"Count Down", "Time Left", "Timer"}) EXPECT_FALSE(b.Active(0, hidden)) << hidden;
  EXPECT_TRUE(b.P1(0)->IsGameOver());
  EXPECT_TRUE(b.P2(0)->IsGameOver());
  EXPECT_TRUE(b.Active(0, "Result Panel"));  // its buttons are the way out
  b.Tap(0);
  b.For(40);
  EXPECT_TRUE(b.P1(0)->IsGrounded());
  EXPECT_TRUE(b.Active(0, "Win"));
  EXPECT_FALSE(b.Active(0, "Lose") || b.Active(0, "Draw"));
}

// The opponent leaves once the time is up but before its final height has come: the win, and
// no other outcome over it at any moment after.
TEST(BattleFlowTest, AnOpponentLeavingAfterTheTimeButBeforeItsHeightCameHandsOnlyTheWin) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Released());
  ASSERT_TRUE(b.Until([&] { return b.P1(0)->TimeIsUp(); }, 40));
  ASSERT_FALSE(b.P2(0)->HasFinalPlace());
  b.Rooms(1).LeaveRoom(true);
  bool other = false;
  for (int i = 0; i < 60 * 8; ++i) {
    b.Frame();
    other = other || b.Active(0, "Lose") || b.Active(0, "Draw");
  }
  EXPECT_FALSE(other);
  EXPECT_TRUE(b.Active(0, "Win"));
  EXPECT_TRUE(b.Active(0, "Win Message"));
  EXPECT_TRUE(b.Active(0, "Result Panel"));
}

// Mid-climb: the win with the result panel, whose buttons lead out.
TEST(BattleFlowTest, AnOpponentLeavingMidClimbHandsTheWinWithTheResultPanel) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Released());
  b.For(10);
  b.Rooms(1).LeaveRoom(true);
  b.For(0.5);
  for (const char* shown : {"Win", "Win Message", "Result Panel"}) EXPECT_TRUE(b.Active(0, shown)) << shown;
  b.For(30);
  EXPECT_FALSE(b.Active(0, "Lose") || b.Active(0, "Draw"));
}

TEST(BattleFlowTest, AnOpponentLeavingAfterTheRevealBeganChangesNothing) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Released());
  ASSERT_TRUE(b.Until([&] { return FindComp<MUGameController>(b.E(0), "Game Controller").IsFinished(); }, 40));
  b.Rooms(1).LeaveRoom(true);
  ASSERT_TRUE(b.Until([&] { return ResultShown(b, 0); }, 10));
  EXPECT_FALSE(b.Active(0, "Win Message"));
  // Both stood still: a draw on both sides.
  EXPECT_TRUE(b.Active(0, "Draw"));
}

TEST(BattleFlowTest, PauseHidesTheResultAndBackBringsOnlyThePanelBack) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Released());
  // During the climb the pause stops nothing and resuming shows no result panel.
  const float left = FindComp<MUTimer>(b.E(0), "Timer").TimeLeft();
  b.E(0).Call("MUButton", "PauseGame", "");
  b.For(1);
  EXPECT_TRUE(b.Active(0, "Pause Screen"));
  EXPECT_LT(FindComp<MUTimer>(b.E(0), "Timer").TimeLeft(), left - 0.9f);
  b.Tap(0);
  EXPECT_FALSE(b.P1(0)->IsGrounded());
  b.E(0).Call("MUButton", "BackToGame", "");
  b.Frame();
  EXPECT_FALSE(b.Active(0, "Pause Screen"));
  EXPECT_FALSE(b.Active(0, "Result Panel"));

  ASSERT_TRUE(b.Until([&] { return ResultShown(b, 0); }, 45));
  b.E(0).Call("MUButton", "PauseGame", "");
  b.Frame();
  EXPECT_FALSE(b.Active(0, "Result Panel"));
  EXPECT_FALSE(b.Active(0, "Win") || b.Active(0, "Lose") || b.Active(0, "Draw"));
  b.E(0).Call("MUButton", "BackToGame", "");
  b.Frame();
  EXPECT_TRUE(b.Active(0, "Result Panel"));
  EXPECT_FALSE(b.Active(0, "Win") || b.Active(0, "Lose") || b.Active(0, "Draw"));

  // The menu button leaves the room and loads the menu, straight or through an interstitial
  // whose close lands there too.
  for (const Binding& binding : FindObj(b.E(0), "Result Panel/Menu Button").GetPart<Button>()->OnClick())
    b.E(0).Invoke(binding);
  if (SceneObject* close = b.E(0).Find("Ad Close")) {
    ASSERT_TRUE(b.Until([&] { return close->ActiveInHierarchy(); }, 10));
    for (const Binding& binding : close->GetPart<Button>()->OnClick()) b.E(0).Invoke(binding);
  }
  b.For(0.2);
  EXPECT_FALSE(b.Rooms(0).InRoom());
  EXPECT_EQ(b.E(0).ActiveSceneName(), "Menu");
}

// Both players climb by taps and side jumps while the stream loses 5 % and every message takes
// 100 ms: whenever both copies of a climber have stood still for 0.4 s, the remote one stands
// where its owner does (each device's own eagles may push a copy elsewhere in between), and both
// devices reach a result that agrees with the heights they saw.
void PlayWholeBattle(BattleHarness& b, bool viaFriend) {
  if (viaFriend) ASSERT_NO_FATAL_FAILURE(b.Friend("やま"));
  else ASSERT_NO_FATAL_FAILURE(b.Random());
  ASSERT_TRUE(b.Until([&] { return b.P1(0) && b.P2(0) && b.P1(1) && b.P2(1); }));
  MUPlayerController* copies[2][2] = {{b.P1(0), b.P1(1)}, {b.P2(1), b.P2(0)}};  // owner, remote
  int rests[2] = {0, 0};
  int still[2] = {0, 0};
  Vector2 last[2][2];
  const Vector2 gestures[] = {{0, 0}, {200, 0}, {-200, 0}, {0, 0}};
  for (int i = 0; i < 60 * 45 && !(ResultShown(b, 0) && ResultShown(b, 1)); ++i) {
    if (i % 75 == 0) b.Swipe(0, BattleHarness::kMiddle, BattleHarness::kMiddle + gestures[(i / 75) % 4]);
    if (i % 90 == 0) b.Swipe(1, BattleHarness::kMiddle, BattleHarness::kMiddle + gestures[(i / 90 + 1) % 4]);
    b.Frame();
    for (int p = 0; p < 2; ++p) {
      bool standing = true;
      for (int c = 0; c < 2; ++c) {
        const Vector2 now = copies[p][c]->Object().Position();
        standing = standing && copies[p][c]->IsGrounded() && now == last[p][c];
        last[p][c] = now;
      }
      still[p] = standing ? still[p] + 1 : 0;
      if (still[p] == 24) {
        const Vector2 at = last[p][0];
        const Vector2 remote = last[p][1];
        EXPECT_NEAR(remote.x, at.x, 1e-3) << "player " << p + 1 << " frame " << i;
        EXPECT_NEAR(remote.y, at.y, 1e-3) << "player " << p + 1 << " frame " << i;
        ++rests[p];
      }
    }
  }
  EXPECT_GT(rests[0], 2);
  EXPECT_GT(rests[1], 2);
  for (int d = 0; d < 2; ++d) {
    ASSERT_TRUE(ResultShown(b, d)) << d;
    const float winner = b.Camera(d).Winner();
    const bool player1Here = d == 0;
    const char* expected = winner == 0 ? "Draw" : (winner > 0) == player1Here ? "Win" : "Lose";
    EXPECT_TRUE(b.Active(d, expected)) << d << " " << winner;
  }
}

TEST(BattleFlowTest, AWholeRandomBattleOverALossyNetworkEndsWithAResultOnBothDevices) {
  BattleHarness b({"--latency", "100", "--loss", "5"});
  PlayWholeBattle(b, false);
}

TEST(BattleFlowTest, AWholeFriendBattleOverALossyNetworkEndsWithAResultOnBothDevices) {
  BattleHarness b({"--latency", "100", "--loss", "5", "--seed", "9"});
  PlayWholeBattle(b, true);
}

}  // namespace
}  // namespace sky::test
