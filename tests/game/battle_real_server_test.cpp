// The battle against the real skyhop-rooms binary on loopback, both devices over ENet: they
// meet from their menus, count down, and a jump of each climber is replayed on the other
// device, whose copy then stands where its owner does.
#include "../net/room_server_process.h"
#include "battle_harness.h"

namespace sky::test {
namespace {

TEST(BattleRealServerTest, TwoDevicesOverENetReplayEachOthersJumpsAndAgreeOnWhereTheyStand) {
  RoomServerProcess server;
  ASSERT_NE(server.Port(), 0);
  BattleHarness b({"--rooms", "127.0.0.1:" + std::to_string(server.Port())});
  ASSERT_NO_FATAL_FAILURE(b.Released());
  b.Swipe(0, BattleHarness::kMiddle, {700, 900});
  b.Tap(1);
  ASSERT_TRUE(b.Until([&] { return !b.P1(1)->IsGrounded() && !b.P2(0)->IsGrounded(); }, 2));
  b.For(1.5);
  const Vector2 owner1 = b.P1(0)->Object().Position(), remote1 = b.P1(1)->Object().Position();
  const Vector2 owner2 = b.P2(1)->Object().Position(), remote2 = b.P2(0)->Object().Position();
  EXPECT_NEAR(remote1.x, owner1.x, 1e-3);
  EXPECT_NEAR(remote1.y, owner1.y, 1e-3);
  EXPECT_NEAR(remote2.x, owner2.x, 1e-3);
  EXPECT_NEAR(remote2.y, owner2.y, 1e-3);
}

}  // namespace
}  // namespace sky::test
