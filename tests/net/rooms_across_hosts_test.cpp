// Three room servers and their Redis directory on test hosts of their own, 20 to 50 ms apart:
// a random and a keyword battle between devices that enter through different servers, then the
// server of the random battle is killed in the middle of it.
#include <gtest/gtest.h>

#include "harness/redis_process.h"
#include "room_devices.h"
#include "room_server_process.h"
#include "test_hosts.h"

namespace sky::test {
namespace {

TEST(RoomsAcrossHostsTest, BattlesMeetAcrossServersAndADeadServersPlayersHearTheLoss) {
  // Hosts 0-2 the room servers, host 3 Redis; two hosts are as far apart as the sum of their
  // delays (25 to 45 ms), a device (on the bridge) is one delay from its server.
  TestHosts hosts({10, 15, 20, 25});
  if (hosts.Unsupported()) GTEST_SKIP() << "no test hosts: " << hosts.Why();
  ASSERT_TRUE(hosts.Available()) << hosts.Why();
  RedisProcess redis(hosts.On(3), hosts.Address(3), 6379);
  if (!std::filesystem::exists("/usr/bin/redis-server")) GTEST_SKIP() << redis.Why();
  ASSERT_TRUE(redis.Available()) << redis.Why();
  std::vector<std::unique_ptr<RoomServerProcess>> servers;
  for (size_t i = 0; i < 3; ++i) {
    servers.push_back(std::make_unique<RoomServerProcess>(
        std::vector<std::string>{"--redis", redis.Address()}, 0, hosts.On(i), hosts.Address(i)));
    ASSERT_NE(servers.back()->Port(), 0) << "room server " << i << " did not start";
  }
  RoomDevices devices;
  auto on = [&](size_t i) -> RoomDevice& {
    return devices.Ready(servers[i]->Host(), servers[i]->Port());
  };
  constexpr double kBound = 20;  // seconds for any one step, with the whole suite beside it

  // The links are slow: a connection and its hello take two round trips of 20 ms or more.
  const auto asked = RoomDevices::Clock::now();
  RoomDevice& a = on(0);
  EXPECT_GE(RoomDevices::Clock::now() - asked, std::chrono::milliseconds(40));

  // Random: a waits on server 0; b searches on server 1 and is sent to server 0.
  RoomDevice& b = on(1);
  a.service.JoinRandomRoom();
  ASSERT_TRUE(devices.Until([&] { return a.Heard("failed 1"); }, kBound));
  a.service.CreateRoom("r1", {2, true, true});
  ASSERT_TRUE(devices.Until([&] { return a.service.InRoom(); }, kBound));
  ASSERT_TRUE(devices.JoinRandomUntil(b, "joined r1 2", kBound));
  ASSERT_TRUE(devices.Until([&] { return a.Heard("entered 2"); }, kBound));
  EXPECT_TRUE(servers[1]->SaysWithin("sent on to " + servers[0]->Address()));

  // Keyword: c makes it on server 1; d asks on server 2 and is sent to server 1.
  RoomDevice& c = on(1);
  RoomDevice& d = on(2);
  c.service.JoinOrCreateRoom("kw", {2, false, true});
  ASSERT_TRUE(devices.Until([&] { return c.Heard("joined kw 1"); }, kBound));
  d.service.JoinOrCreateRoom("kw", {2, false, true});
  ASSERT_TRUE(devices.Until([&] { return d.Heard("joined kw 2") && c.Heard("entered 2"); }, kBound));
  EXPECT_TRUE(servers[2]->SaysWithin("sent on to " + servers[1]->Address()));

  // Both battles stream.
  int tick = 0;
  auto pa = a.service.Instantiate("Player1", {0, 0});
  auto pc = c.service.Instantiate("Player1", {0, 0});
  pa->SetStream([&] { return std::vector<float>{1, static_cast<float>(tick)}; }, {});
  pc->SetStream([&] { return std::vector<float>{2, static_cast<float>(tick)}; }, {});
  ASSERT_TRUE(devices.Until([&] { return b.HeardStart("Player1 stream 1") && d.HeardStart("Player1 stream 2"); },
                            kBound));

  // Mid-battle, server 0 dies: its players hear the connection lost; the keyword battle on
  // server 1 goes on streaming.
  servers[0]->Kill();
  ASSERT_TRUE(devices.Until(
      [&] {
        return a.Heard("disconnected: connection lost") && b.Heard("disconnected: connection lost");
      },
      kBound));
  tick = 7;
  ASSERT_TRUE(devices.Until([&] { return d.Heard("Player1 stream 2 7"); }, kBound));
  EXPECT_TRUE(c.service.InRoom() && d.service.InRoom());
  // The dead server's room is gone from the directory: a search on server 2 finds nothing.
  RoomDevice& e = on(2);
  e.service.JoinRandomRoom();
  ASSERT_TRUE(devices.Until([&] { return e.HeardStart("failed") || e.service.InRoom(); }, kBound));
  EXPECT_EQ(e.lines.back(), "failed 1");
}

}  // namespace
}  // namespace sky::test
