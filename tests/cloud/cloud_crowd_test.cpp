// The data store server under a crowd and under attack, through real connections on loopback:
// many kept-alive players at once, requests that trickle in a byte at a time, and a flood from
// one address while a player at another is served. Each client stands at its own loopback
// address, as players on the Internet would.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "backend_fixture.h"
#include "raw_connection.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;
using CloudCrowd = BackendTest;

// Well within the game client's 5 s timeout, with room for a machine busy with other tests.
constexpr auto kPrompt = 2500ms;
const std::string kBoard = "/1/classes/TAScore?order=-Score";

std::string Address(int block, int i) { return "127.0." + std::to_string(block) + "." + std::to_string(i + 1); }

TEST_P(CloudCrowd, EveryKeptAlivePlayerOfACrowdIsAnsweredPromptly) {
  StartServer();
  ASSERT_FALSE(Client().Create("TAScore", {{"Score", 5}, {"Name", "a"}}).empty());
  const std::string token = Client().Token();
  for (int players : {30, 60}) {
    SCOPED_TRACE(std::to_string(players) + " players");
    // Every player asks for the board once and keeps its connection open, as the game does.
    std::vector<std::unique_ptr<RawConnection>> crowd;
    for (int i = 0; i < players; ++i) {
      crowd.push_back(std::make_unique<RawConnection>(Address(players, i), Server().Port()));
      ASSERT_TRUE(crowd.back()->Send(RawConnection::Get(kBoard, token)));
    }
    const auto start = std::chrono::steady_clock::now();
    int late = 0;
    for (auto& player : crowd) {
      const std::optional<RawAnswer> a = player->Read(5s);
      ASSERT_TRUE(a) << "a player got no answer within the game's timeout";
      EXPECT_EQ(a->status, 200);
      if (std::chrono::steady_clock::now() - start > kPrompt) ++late;
    }
    EXPECT_EQ(late, 0);
    // Their connections are still open and serve a second request each.
    for (auto& player : crowd) ASSERT_TRUE(player->Send(RawConnection::Get(kBoard, token)));
    for (auto& player : crowd) {
      const std::optional<RawAnswer> a = player->Read(5s);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->status, 200);
    }
  }
}

TEST_P(CloudCrowd, RequestsSentAByteAtATimeHoldNoHonestPlayerUpAndAreCutOffAtTheirDeadline) {
  StartServer({"--request-seconds", "1", "--idle-seconds", "1", "--per-address", "32"});
  ASSERT_FALSE(Client().Create("TAScore", {{"Score", 5}, {"Name", "a"}}).empty());
  const std::string token = Client().Token();
  // 20 slow connections from the honest player's own address, and 40 from another.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 60; ++i) {
    slow.push_back(std::make_unique<RawConnection>(i < 20 ? "127.0.0.1" : "127.0.3.1", Server().Port()));
    slow.back()->Send("GET /healthz HTTP/1.1\r\nX-A: ");
  }
  // They go on sending a byte every 200 ms: too slow to finish, quick enough for any per-read
  // timeout. Bounded at 4 s.
  std::atomic<bool> stop{false};
  std::vector<char> cut(slow.size(), 0);
  std::thread drip([&] {
    for (int tick = 0; tick < 20 && !stop; ++tick) {
      std::this_thread::sleep_for(200ms);
      for (size_t i = 0; i < slow.size(); ++i)
        if (!cut[i] && !slow[i]->Send("a")) cut[i] = 1;
    }
  });
  for (int i = 0; i < 3; ++i) {
    RawConnection honest("127.0.0.1", Server().Port());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(honest.Send(RawConnection::Get(kBoard, token)));
    const std::optional<RawAnswer> a = honest.Read(5s);
    ASSERT_TRUE(a) << "the honest request waited behind the slow ones";
    EXPECT_EQ(a->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPrompt);
  }
  // A kept-alive connection with nothing more to ask is closed after the idle limit.
  RawConnection idle("127.0.0.1", Server().Port());
  ASSERT_TRUE(idle.Send(RawConnection::Get(kBoard, token)));
  ASSERT_TRUE(idle.Read(5s));
  EXPECT_TRUE(idle.ClosedWithin(4s));
  // Every slow request is cut off at its deadline, however steadily it sends.
  for (auto& s : slow) EXPECT_TRUE(s->ClosedWithin(4s));
  stop = true;
  drip.join();
}

TEST_P(CloudCrowd, AFloodFromOneAddressLeavesAPlayerAtAnotherServed) {
  WriteClasses({{"ratePerSecond", 5}, {"burst", 10}});
  StartServer();
  ASSERT_FALSE(Client().Create("TAScore", {{"Score", 5}, {"Name", "a"}}).empty());
  const std::string token = Client().Token();
  // 40 connections from 127.0.4.1 ask as fast as they are answered (429 after the burst), keep
  // their connections however long an answer takes and connect again when closed, for at most 6 s.
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 40; ++i)
    flood.emplace_back([&] {
      auto c = std::make_unique<RawConnection>("127.0.4.1", Server().Port());
      const auto until = std::chrono::steady_clock::now() + 6s;
      while (!stop && std::chrono::steady_clock::now() < until) {
        // Closed by the server (its share of connections taken): the flood connects again.
        if (!c->Send(RawConnection::Get(kBoard, token))) {
          c = std::make_unique<RawConnection>("127.0.4.1", Server().Port());
          continue;
        }
        const std::optional<RawAnswer> a =
            c->Read(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
        if (!a) {
          c = std::make_unique<RawConnection>("127.0.4.1", Server().Port());
          continue;
        }
        if (a->status == 429) ++refused;
      }
    });
  std::this_thread::sleep_for(300ms);
  CloudClient player(Server().Port());
  const std::string own = player.Register();
  ASSERT_FALSE(own.empty());
  RawConnection honest("127.0.5.1", Server().Port());
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(honest.Send(RawConnection::Get(kBoard, own)));
    const std::optional<RawAnswer> a = honest.Read(5s);
    ASSERT_TRUE(a) << "the player at another address was starved";
    EXPECT_EQ(a->status, 200) << a->body;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPrompt);
    std::this_thread::sleep_for(100ms);
  }
  stop = true;
  for (std::thread& t : flood) t.join();
  EXPECT_GT(refused.load(), 0) << "the flood was to be refused by the rate limit";
}

INSTANTIATE_TEST_SUITE_P(Db, CloudCrowd, testing::Values("sqlite"), BackendName);

}  // namespace
}  // namespace sky::test
