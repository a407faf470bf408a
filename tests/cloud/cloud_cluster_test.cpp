// Three data store servers on one PostgreSQL behind HAProxy, started from the project's own
// configuration (servers/cloud/haproxy.cfg): one of them is killed while players save and ask
// their ranks, and the players go on being answered, no acknowledged save is lost, and the
// servers left agree on every rank.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "backend_fixture.h"
#include "raw_connection.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;
using CloudCluster = BackendTest;

constexpr const char* kHaproxy = "/usr/sbin/haproxy";

// HAProxy in the foreground on its own port, in front of the given servers.
class Front {
 public:
  Front(const std::filesystem::path& dir, const std::vector<int>& ports) {
    std::ifstream in(std::string(SKYHOP_TEST_DIR) + "/../servers/cloud/haproxy.cfg");
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < ports.size(); ++i)
      config += "    server s" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(ports[i]) + "\n";
    const std::filesystem::path file = dir / "haproxy.cfg";
    std::ofstream(file) << config;
    port_ = FreePort();
    setenv("SKYHOP_CLOUD_LISTEN", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    child_ = SpawnServer({kHaproxy, "-db", "-f", file.string()});
  }
  ~Front() {
    kill(child_.pid, SIGKILL);
    waitpid(child_.pid, nullptr, 0);
    close(child_.output);
  }
  int Port() const { return port_; }

 private:
  SpawnedServer child_;
  int port_ = 0;
};

// A request straight to one server behind the front, with the line the front would send first.
std::optional<RawAnswer> Behind(int port, const std::string& target, const std::string& token) {
  RawConnection c("127.0.0.1", port);
  if (!c.Send("PROXY TCP4 127.0.0.1 127.0.0.1 40000 8765\r\n" + RawConnection::Get(target, token))) return std::nullopt;
  return c.Read(5s);
}

TEST_P(CloudCluster, KillingOneOfThreeServersMidLoadLosesNoAnswerAndNoSave) {
  if (access(kHaproxy, X_OK) != 0) GTEST_SKIP() << "HAProxy is not installed";
  std::vector<std::unique_ptr<CloudProcess>> servers;
  std::vector<int> ports;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> args = ServerArgs();
    args.push_back("--proxy-protocol");
    servers.push_back(std::make_unique<CloudProcess>());
    servers.back()->Start(args);
    ports.push_back(servers.back()->Port());
  }
  Front front(Dir(), ports);
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    up = CloudClient(front.Port()).Healthy();
    if (!up) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(up) << "HAProxy did not answer";

  // 16 players save an ever higher score and ask their rank, for 5 s; one server is killed
  // after 1.5 s.
  constexpr int kPlayers = 16;
  struct Player {
    std::string token, id;
    int acknowledged = 0;
    int failures = 0;
    int answers = 0;
  };
  std::vector<Player> players(kPlayers);
  std::vector<std::thread> threads;
  for (Player& p : players)
    threads.emplace_back([&p, port = front.Port()] {
      CloudClient client(port);
      p.id = client.Create("TAScore", {{"Score", 0}, {"Name", "p"}});
      p.token = client.Token();
      if (p.id.empty()) return void(++p.failures);
      const auto until = std::chrono::steady_clock::now() + 5s;
      for (int score = 1; std::chrono::steady_clock::now() < until; ++score) {
        const Answer saved = client.As("PUT", "/1/classes/TAScore/" + p.id, nlohmann::json{{"Score", score}}.dump());
        if (saved.status == 200) p.acknowledged = score;
        else ++p.failures;
        const Answer rank = client.As("GET", "/1/classes/TAScore/" + p.id + "/rank?by=Score");
        if (rank.status != 200) ++p.failures;
        p.answers += 2;
      }
    });
  std::this_thread::sleep_for(1500ms);
  servers[1]->Kill();
  for (std::thread& t : threads) t.join();

  int answers = 0;
  for (const Player& p : players) {
    ASSERT_FALSE(p.id.empty());
    EXPECT_EQ(p.failures, 0) << "a player's request failed";
    EXPECT_GT(p.acknowledged, 0);
    answers += p.answers;
  }
  EXPECT_GT(answers, kPlayers * 10);
  // Every acknowledged save is in the database, and both servers left give every record the
  // same rank.
  auto db = Direct();
  std::map<std::string, int> stored;
  for (const cloud::SqlRow& row : db->Exec("SELECT \"objectId\", \"f_Score\" FROM \"cls_TAScore\"", {}))
    stored[row[0]] = std::stoi(row[1]);
  std::set<int64_t> ranks;
  for (const Player& p : players) {
    EXPECT_EQ(stored[p.id], p.acknowledged) << p.id;
    const std::string target = "/1/classes/TAScore/" + p.id + "/rank?by=Score";
    const auto first = Behind(ports[0], target, p.token), third = Behind(ports[2], target, p.token);
    ASSERT_TRUE(first && third);
    ASSERT_EQ(first->status, 200) << first->body;
    EXPECT_EQ(first->body, third->body) << "the servers disagree on a rank";
    ranks.insert(nlohmann::json::parse(first->body).value("rank", int64_t{0}));
  }
  EXPECT_EQ(ranks.size(), static_cast<size_t>(kPlayers));
  EXPECT_EQ(*ranks.begin(), 1);
  EXPECT_EQ(*ranks.rbegin(), kPlayers);
}

INSTANTIATE_TEST_SUITE_P(Db, CloudCluster, testing::Values("postgresql"), BackendName);

}  // namespace
}  // namespace sky::test
