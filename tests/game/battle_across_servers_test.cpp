// A whole battle between two devices that enter through two different skyhop-rooms processes
// sharing one room directory in a throwaway Redis: the second device's search is sent on to the
// server holding the first one's room, they play it there to the end, and both name the same
// winner and the same heights.
#include "../net/room_server_process.h"
#include "battle_harness.h"
#include "harness/redis_process.h"
#include "platform/ui/text.h"

namespace sky::test {
namespace {

struct Entry {
  const char* name;
  const char* keyword;  // "" for a random battle
};

class BattleAcrossServersTest : public ::testing::TestWithParam<Entry> {};

TEST_P(BattleAcrossServersTest, DevicesOnTwoServersMeetPlayToTheEndAndAgreeOnTheWinner) {
  RedisProcess redis;
  if (!redis.Available()) GTEST_SKIP() << redis.Why();
  std::vector<std::unique_ptr<RoomServerProcess>> servers;
  for (int i = 0; i < 2; ++i) {
    servers.push_back(std::make_unique<RoomServerProcess>(
        std::vector<std::string>{"--redis", redis.Address()}));
    ASSERT_NE(servers.back()->Port(), 0) << "room server " << i << " did not start";
  }
  BattleHarness b({"--seed", "2", "--rooms", "1:" + servers[0]->Address(), "--rooms", "2:" + servers[1]->Address()});
  // Device 0 searches first and waits on server 0; device 1, asking server 1, is sent there.
  ASSERT_NO_FATAL_FAILURE(b.Released(GetParam().keyword));
  EXPECT_TRUE(servers[1]->SaysWithin("sent on to " + servers[0]->Address()));
  EXPECT_FALSE(servers[1]->Said("\" created")) << "the room was made on the second server";

  // Device 0 climbs eight platforms and stands there (the climb of BattleAgreementTest, whose
  // seed sends no eagle its way); device 1 stays where it started.
  ASSERT_TRUE(b.Until([&] { return b.E(0).Time() >= 8.0; }));
  int gestures = 0;
  while (b.E(0).Time() < 60.0 && !(b.Outcome(0)[0] && b.Outcome(1)[0])) {
    if (gestures < 8 && b.E(0).Time() <= 11.5 && b.ClimbTurn(0)) {
      ++gestures;
      continue;
    }
    b.Frame();
  }
  EXPECT_GE(gestures, 6);
  ASSERT_STREQ(b.Outcome(0), "Win");
  EXPECT_EQ(BattleHarness::Mirrored(b.Outcome(1)), b.Outcome(0));
  for (const char* height : {"Result Panel/1P Height", "Result Panel/2P Height"})
    EXPECT_EQ(FindObj(b.E(1), height).GetPart<Text>()->Value(), FindObj(b.E(0), height).GetPart<Text>()->Value())
        << height;
  for (int d = 0; d < 2; ++d) EXPECT_FALSE(b.Active(d, "Lost Message")) << d;
}

INSTANTIATE_TEST_SUITE_P(Battles, BattleAcrossServersTest,
                         ::testing::Values(Entry{"Random", ""}, Entry{"Keyword", "sky7"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace sky::test
