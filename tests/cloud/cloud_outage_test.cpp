// The data store server when its database goes away and comes back: PostgreSQL stopped and
// started again under a running server, and a SQLite file whose disk fills up. Requests in
// between are refused with 503, none with 500; nothing refused was stored as acknowledged and
// nothing acknowledged is lost; and the first request once the database is back succeeds.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>
#include <sys/mount.h>

#include "backend_fixture.h"

namespace sky::test {
namespace {

using PostgresqlOutage = BackendTest;

class SqliteOutage : public BackendTest {
 protected:
  // The test's server with its SQLite file at `at` (a small disk's mount); returns the file.
  std::string StartOn(const std::filesystem::path& at, CloudProcess& server) const {
    const std::string file = (at / "cloud.sqlite").string();
    std::vector<std::string> args = ServerArgs();
    args[1] = file;  // the value of --db
    server.Start(args);
    return file;
  }
};

void ExpectUnavailable(const Answer& a, const std::string& what) {
  EXPECT_EQ(a.status, 503) << what << ": " << a.body.dump();
  EXPECT_EQ(a.body.value("code", 0), 140) << what;
}

TEST_P(PostgresqlOutage, ARestartIsAnOutageOfThatLongAndNoLonger) {
  StartServer();
  const std::string id = Client().Create("TAScore", {{"Score", 1}, {"Name", "a"}});
  ASSERT_FALSE(id.empty());
  const std::string record = "/1/classes/TAScore/" + id;
  ASSERT_EQ(Client().As("PUT", record, R"({"Score": 2})").status, 200);

  ASSERT_TRUE(Pg()->Pause());
  ExpectUnavailable(Client().As("PUT", record, R"({"Score": 3})"), "a save");
  ExpectUnavailable(Client().As("GET", record + "/rank?by=Score"), "a rank");
  ExpectUnavailable(Client().Call("POST", "/1/installations", "{}", {{"X-Skyhop-Application-Key", kTestKey}}),
                    "a registration");
  EXPECT_TRUE(Client().Healthy()) << "the server itself goes on answering";
  const Answer notReady = Client().Call("GET", "/readyz");
  EXPECT_EQ(notReady.status, 503) << "not ready while the database is away";
  EXPECT_NE(notReady.body.value("reason", "").find("database"), std::string::npos) << notReady.body.dump();

  ASSERT_TRUE(Pg()->Resume());
  EXPECT_EQ(Client().Call("GET", "/readyz").status, 200) << "ready again once the database answers";
  EXPECT_EQ(Client().As("PUT", record, R"({"Score": 4})").status, 200) << "the first request after the restart";
  const Answer rank = Client().As("GET", record + "/rank?by=Score");
  EXPECT_EQ(rank.status, 200);
  EXPECT_EQ(rank.body.value("rank", 0), 1);
  CloudClient newcomer(Server().Port());
  EXPECT_FALSE(newcomer.Register().empty());
  EXPECT_EQ(Client().As("GET", "/1/classes/TAScore?order=-Score").body["results"][0]["Score"], 4);
  EXPECT_EQ(Server().Stop().find(" 500 "), std::string::npos) << "no request was answered 500";
}

// A filesystem of its own, small enough to fill in a moment; unmounted at the end.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, const char* size) : at_(at) {
    std::filesystem::create_directories(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Writes a file until the disk has no room left.
  void Fill() {
    std::ofstream out(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }
  void Free() { std::filesystem::remove(at_ / "filler"); }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

TEST_P(SqliteOutage, AFullDiskRefusesSavesWith503AndLosesNoneThatWasAcknowledged) {
  SmallDisk disk(Dir() / "small", "2m");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small filesystem here (needs root): " << std::strerror(errno);
  CloudProcess server;
  const std::string file = StartOn(Dir() / "small", server);
  CloudClient client(server.Port());
  std::map<std::string, int> acknowledged;  // objectId -> the score last acknowledged
  const std::string first = client.Create("TAScore", {{"Score", 1}, {"Name", "first"}});
  ASSERT_FALSE(first.empty());
  acknowledged[first] = 1;

  disk.Fill();
  int refused = 0;
  auto check = [&](const Answer& a) {
    EXPECT_TRUE(a.status == 200 || a.status == 201 || a.status == 503) << a.status << " " << a.body.dump();
    if (a.status != 503) return a.status < 300;
    ExpectUnavailable(a, "a save on a full disk");
    ++refused;
    return false;
  };
  // Each round a newcomer registers and makes its record, and the first record is saved again.
  for (int i = 0; i < 60; ++i) {
    CloudClient newcomer(server.Port());
    const Answer registered = newcomer.Call("POST", "/1/installations", "{}", {{"X-Skyhop-Application-Key", kTestKey}});
    if (check(registered)) {
      const nlohmann::json fields{{"Score", 100 + i}, {"Name", std::string(10, static_cast<char>('a' + i % 26))}};
      const Answer made = newcomer.Call("POST", "/1/classes/TAScore", fields.dump(),
                                        {{"X-Skyhop-Application-Key", kTestKey},
                                         {"X-Skyhop-Installation-Token", registered.body.value("token", "")}});
      if (check(made)) acknowledged[made.body.value("objectId", "")] = 100 + i;
    }
    if (check(client.As("PUT", "/1/classes/TAScore/" + first, nlohmann::json{{"Score", 100 + i}}.dump())))
      acknowledged[first] = 100 + i;
  }
  EXPECT_GT(refused, 0) << "the disk never filled";
  EXPECT_TRUE(client.Healthy());

  disk.Free();
  CloudClient later(server.Port());
  const std::string after = later.Create("TAScore", {{"Score", 7}, {"Name", "after"}});
  EXPECT_FALSE(after.empty()) << "the first save once there is room again";
  acknowledged[after] = 7;
  ASSERT_EQ(client.As("PUT", "/1/classes/TAScore/" + first, R"({"Score": 500})").status, 200);
  acknowledged[first] = 500;

  server.Kill();
  cloud::SqliteConnection db(file);
  std::map<std::string, int> stored;
  for (const cloud::SqlRow& row : db.Exec("SELECT \"objectId\", \"f_Score\" FROM \"cls_TAScore\"", {}))
    stored[row[0]] = std::stoi(row[1]);
  for (const auto& [id, score] : acknowledged) {
    ASSERT_TRUE(stored.count(id)) << id << " was acknowledged and is not stored";
    EXPECT_EQ(stored[id], score) << id;
  }
}

// Saves that arrive together share a transaction: when the disk is full, each of them is
// answered 503 (or stored and answered 200), none 500, and none that was answered 503 is lost
// track of once there is room again.
TEST_P(SqliteOutage, SavesSharingATransactionOnAFullDiskAreEachAnswered503) {
  SmallDisk disk(Dir() / "small", "2m");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small filesystem here (needs root): " << std::strerror(errno);
  CloudProcess server;
  const std::string file = StartOn(Dir() / "small", server);
  constexpr int kPlayers = 16;
  std::vector<std::unique_ptr<CloudClient>> players;
  std::vector<std::string> ids;
  for (int p = 0; p < kPlayers; ++p) {
    players.push_back(std::make_unique<CloudClient>(server.Port()));
    ids.push_back(players.back()->Create("TAScore", {{"Score", p}, {"Name", "p"}}));
    ASSERT_FALSE(ids.back().empty());
  }
  disk.Fill();
  std::vector<int> acknowledged(kPlayers);
  for (int p = 0; p < kPlayers; ++p) acknowledged[p] = p;
  std::atomic<int> refused{0}, wrong{0};
  std::vector<std::thread> savers;
  for (int p = 0; p < kPlayers; ++p)
    savers.emplace_back([&, p] {
      for (int i = 1; i <= 8; ++i) {
        const int score = p + 100 * i;
        const Answer a =
            players[p]->As("PUT", "/1/classes/TAScore/" + ids[p], nlohmann::json{{"Score", score}}.dump());
        if (a.status == 200) acknowledged[p] = score;
        else if (a.status == 503 && a.body.value("code", 0) == 140) ++refused;
        else ++wrong;
      }
    });
  for (std::thread& t : savers) t.join();
  EXPECT_EQ(wrong, 0) << "every save on the full disk is answered 200 or 503";
  EXPECT_GT(refused, 0) << "the disk never filled";
  EXPECT_TRUE(players[0]->Healthy());
  // Each player's saves came one after another with growing scores: the file holds its last
  // acknowledged one exactly, no refused one after it.
  auto stored = [&file] {
    cloud::SqliteConnection db(file);
    std::map<std::string, int> scores;
    for (const cloud::SqlRow& row : db.Exec("SELECT \"objectId\", \"f_Score\" FROM \"cls_TAScore\"", {}))
      scores[row[0]] = std::stoi(row[1]);
    return scores;
  };
  std::map<std::string, int> onFullDisk = stored();
  for (int p = 0; p < kPlayers; ++p) EXPECT_EQ(onFullDisk[ids[p]], acknowledged[p]) << ids[p];

  disk.Free();
  for (int p = 0; p < kPlayers; ++p) {
    ASSERT_EQ(players[p]->As("PUT", "/1/classes/TAScore/" + ids[p], nlohmann::json{{"Score", 5000 + p}}.dump()).status,
              200)
        << "a save once there is room again";
  }
  server.Kill();
  std::map<std::string, int> afterKill = stored();
  for (int p = 0; p < kPlayers; ++p) EXPECT_EQ(afterKill[ids[p]], 5000 + p) << ids[p];
}

INSTANTIATE_TEST_SUITE_P(Db, PostgresqlOutage, testing::Values("postgresql"), BackendName);
INSTANTIATE_TEST_SUITE_P(Db, SqliteOutage, testing::Values("sqlite"), BackendName);

}  // namespace
}  // namespace sky::test
