// Three skyhop-rooms processes on one room directory in Redis, all on loopback: a search on any
// server finds a room on any other, the device is sent there and its calls and callbacks are
// those of one server, and a server that dies leaves the directory within seconds.
#include <gtest/gtest.h>

#include "harness/redis_process.h"
#include "room_devices.h"
#include "room_server_process.h"

namespace sky::test {
namespace {

constexpr RoomOptions kRandom{2, true, true};
constexpr RoomOptions kFriend{2, false, true};

class CrossServerRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!redis.Available()) GTEST_SKIP() << redis.Why();
    for (int i = 0; i < 3; ++i) {
      servers.push_back(std::make_unique<RoomServerProcess>(
          std::vector<std::string>{"--redis", redis.Address(), "--figures-every", "0.5"}));
      ASSERT_NE(servers.back()->Port(), 0) << "room server " << i << " did not start";
    }
  }
  RoomDevice& On(int server) { return devices.Ready("127.0.0.1", servers[server]->Port()); }

  RedisProcess redis;
  std::vector<std::unique_ptr<RoomServerProcess>> servers;
  RoomDevices devices;
};

TEST_F(CrossServerRoomsTest, RandomAndKeywordRoomsAreFoundOnAnotherServer) {
  // A random battle: nothing waits anywhere, so a waits in a room of its own on server 0; b,
  // searching on server 1, lands in it.
  RoomDevice& a = On(0);
  RoomDevice& b = On(1);
  a.service.JoinRandomRoom();
  ASSERT_TRUE(devices.Until([&] { return a.Heard("failed 1"); }));
  a.service.CreateRoom("r417", kRandom);
  ASSERT_TRUE(devices.Until([&] { return a.service.InRoom(); }));
  ASSERT_TRUE(devices.JoinRandomUntil(b, "joined r417 2"));
  ASSERT_TRUE(devices.Until([&] { return a.Heard("entered 2") && b.Heard("joined r417 2"); }));
  EXPECT_EQ(std::count(b.lines.begin(), b.lines.end(), "connected"), 1) << "the move showed";
  EXPECT_TRUE(servers[1]->SaysWithin("sent on to " + servers[0]->Address()));
  auto p1 = a.service.Instantiate("Player1", {0, 1});
  ASSERT_TRUE(devices.Until([&] { return b.service.Views().size() == 1; }));
  p1->RPC("JumpLeft1");
  p1->SetStream([] { return std::vector<float>{3, 4}; }, {});
  ASSERT_TRUE(devices.Until(
      [&] { return b.Heard("Player1.JumpLeft1") && b.Heard("Player1 stream 3 4"); }));
  EXPECT_FALSE(servers[1]->Said("room \"r417\" created"));

  // A keyword battle, entered through servers 1 and 2; a third friend on server 0 finds it full.
  RoomDevice& c = On(1);
  RoomDevice& d = On(2);
  RoomDevice& e = On(0);
  c.service.JoinOrCreateRoom("合言葉", kFriend);
  ASSERT_TRUE(devices.Until([&] { return c.Heard("joined 合言葉 1"); }));
  d.service.JoinOrCreateRoom("合言葉", kFriend);
  ASSERT_TRUE(devices.Until([&] { return d.Heard("joined 合言葉 2") && c.Heard("entered 2"); }));
  EXPECT_TRUE(servers[1]->SaysWithin("joined room \"合言葉\" as actor 2 (2/2)"));
  e.service.JoinOrCreateRoom("合言葉", kFriend);
  ASSERT_TRUE(devices.Until([&] { return e.Heard("failed 3"); }));
  // The keyword name is held by one server: creating it elsewhere finds it in use, and the
  // keyword room is never found by a random search.
  e.service.CreateRoom("合言葉", kRandom);
  ASSERT_TRUE(devices.Until([&] { return e.Heard("failed 2"); }));
  e.service.JoinRandomRoom();
  ASSERT_TRUE(devices.Until([&] { return e.lines.size() == 4; }));
  EXPECT_EQ(e.lines.back(), "failed 1");
  for (RoomDevice* x : {&a, &b, &c, &d, &e}) EXPECT_FALSE(x->HeardStart("disconnected"));
}

TEST_F(CrossServerRoomsTest, ADeadServerLeavesTheDirectoryAndItsPlayersHearTheLoss) {
  RoomDevice& a = On(0);
  a.service.CreateRoom("waits", kRandom);
  ASSERT_TRUE(devices.Until([&] { return a.service.InRoom(); }));
  RoomDevice& b = On(1);
  b.service.JoinRandomRoom();
  ASSERT_TRUE(devices.Until([&] { return b.Heard("joined waits 2"); }));
  RoomDevice& c = On(2);
  c.service.CreateRoom("second", kRandom);
  ASSERT_TRUE(devices.Until([&] { return c.service.InRoom(); }));
  c.service.SetOpen(false);

  servers[0]->Kill();
  // Both players of the dead server's room are told the connection is lost (ENet gives the
  // server up after 3 to 10 seconds).
  ASSERT_TRUE(devices.Until(
      [&] { return a.Heard("disconnected: connection lost") && b.Heard("disconnected: connection lost"); },
      20));
  // By then the dead server's room is out of the directory: a search finds no room, and the
  // name is free again on a live server.
  RoomDevice& d = On(1);
  d.service.JoinRandomRoom();
  ASSERT_TRUE(devices.Until([&] { return d.HeardStart("failed") || d.service.InRoom(); }));
  EXPECT_EQ(d.lines.back(), "failed 1");
  d.service.CreateRoom("waits", kRandom);
  ASSERT_TRUE(devices.Until([&] { return d.Heard("joined waits 1"); }));
  EXPECT_TRUE(c.service.InRoom());
}

}  // namespace
}  // namespace sky::test
