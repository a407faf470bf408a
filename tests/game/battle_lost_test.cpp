// A battle over real ENet whose room server goes away, and a menu that cannot reach one: the
// player is told, the battle ends without a winner, and the next random battle connects again.
#include "../net/room_server_process.h"
#include "battle/online_controller.h"
#include "battle_harness.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace sky::test {
namespace {

// The result panel's menu button, straight or through an interstitial whose close lands there.
void BackToMenu(BattleHarness& b, int d) {
  for (const Binding& binding : FindObj(b.E(d), "Result Panel/Menu Button").GetPart<Button>()->OnClick()) b.E(d).Invoke(binding);
  if (SceneObject* close = b.E(d).Find("Ad Close")) {
    ASSERT_TRUE(b.Until([&] { return close->ActiveInHierarchy(); }, 10));
    for (const Binding& binding : close->GetPart<Button>()->OnClick()) b.E(d).Invoke(binding);
  }
  ASSERT_TRUE(b.Until([&] { return b.E(d).ActiveSceneName() == "Menu"; }, 5));
}

TEST(BattleLostTest, TheServerGoingAwayMidBattleIsSaidEndsWithoutAWinnerAndTheNextSearchConnects) {
  auto server = std::make_unique<RoomServerProcess>();
  const uint16_t port = server->Port();
  ASSERT_NE(port, 0);
  BattleHarness b({"--rooms", "127.0.0.1:" + std::to_string(port)});
  ASSERT_NO_FATAL_FAILURE(b.Released());
  b.Tap(0);
  server->Stop();
  server.reset();
  for (int d = 0; d < 2; ++d) {
    ASSERT_TRUE(b.Until([&] { return b.Active(d, "Lost Message"); }, 25)) << d;
    EXPECT_TRUE(b.Active(d, "Result Panel")) << d;
    EXPECT_FALSE(b.Active(d, "Time Left")) << d;
  }
  b.For(3);
  for (int d = 0; d < 2; ++d) {
    EXPECT_FALSE(b.Active(d, "Win") || b.Active(d, "Lose") || b.Active(d, "Draw")) << d;
    EXPECT_TRUE(b.Own(d)->IsGameOver()) << d;
    EXPECT_FALSE(b.Active(d, "Timer")) << d;  // no time-up, so no reveal, follows
  }

  // The server is back where it was: from the menu a random battle connects and meets again.
  RoomServerProcess again({}, port);
  ASSERT_EQ(again.Port(), port);
  for (int d = 0; d < 2; ++d) ASSERT_NO_FATAL_FAILURE(BackToMenu(b, d));
  ASSERT_NO_FATAL_FAILURE(b.Random());
}

TEST(BattleLostTest, AMenuThatCannotReachTheServerSaysSoAndOffersTheWayBack) {
  uint16_t port = 0;
  {
    RoomServerProcess gone;  // a port that was just free, and is again
    port = gone.Port();
  }
  BattleHarness b({"--rooms", "127.0.0.1:" + std::to_string(port)});
  b.E(0).Call("MenuButton", "SelectMulti", "");
  b.E(0).Call("OnlineController", "JoinRandomRoom", "");
  b.Frame();
  const auto said = [&] { return FindObj(b.E(0), "Battle Message").GetPart<Text>()->Value(); };
  EXPECT_EQ(said(), OnlineController::kConnecting);
  ASSERT_TRUE(b.Until([&] { return said() == OnlineController::kUnreachable; }, 25));
  EXPECT_TRUE(b.Active(0, "Battle Message"));
  EXPECT_TRUE(b.Active(0, "Back Button"));
  EXPECT_FALSE(b.Rooms(0).InRoom());
}

}  // namespace
}  // namespace sky::test
