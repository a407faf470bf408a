// What the data store keeps, on each database: the rank of any record on a board of a million,
// against a count of our own, and every acknowledged save across a kill -9 of the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "backend_fixture.h"

namespace sky::test {
namespace {

using CloudStore = BackendTest;

// A board of a million records made straight in the database (the server made the table):
// many ties of score, updates in a scrambled order.
constexpr int64_t kRecords = 1000000;
int64_t ScoreOf(int64_t i) { return (i * 31) % 997; }
int64_t UpdatedOf(int64_t i) { return (i * 7919) % 1000003; }

// 1-based place of record t in (score descending, earlier update, earlier row), counted here.
int64_t CountedRank(int64_t t) {
  int64_t ahead = 0;
  const int64_t s = ScoreOf(t), u = UpdatedOf(t);
  for (int64_t j = 1; j <= kRecords; ++j) {
    const int64_t sj = ScoreOf(j);
    if (sj > s || (sj == s && (UpdatedOf(j) < u || (UpdatedOf(j) == u && j < t)))) ++ahead;
  }
  return ahead + 1;
}

TEST_P(CloudStore, RankOfAnyRecordOnABoardOfAMillionMatchesAnIndependentCount) {
  StartServer();
  Direct()->Exec(
      "WITH RECURSIVE s(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(kRecords) +
          ") INSERT INTO \"cls_TAScore\" (\"rid\", \"objectId\", \"owner\", \"createdAt\", \"updatedAt\", "
          "\"f_Score\", \"f_Name\") SELECT i, 'r' || i, 0, i, (i * 7919) % 1000003, (i * 31) % 997, '' FROM s",
      {});
  RestartServer();  // it makes its counts of each score again from rows written behind its back
  // The top of the board, the record with the fewest ahead of it, some in the middle, the last.
  std::vector<int64_t> order(kRecords);
  for (int64_t i = 0; i < kRecords; ++i) order[i] = i + 1;
  std::partial_sort(order.begin(), order.begin() + 6, order.end(), [](int64_t a, int64_t b) {
    return std::tuple(-ScoreOf(a), UpdatedOf(a), a) < std::tuple(-ScoreOf(b), UpdatedOf(b), b);
  });
  const Answer top = Client().As("GET", "/1/classes/TAScore?order=-Score&limit=6");
  ASSERT_EQ(top.status, 200) << top.body.dump();
  ASSERT_EQ(top.body["results"].size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(top.body["results"][i]["objectId"], "r" + std::to_string(order[i]));
  for (int64_t t : {order[0], order[5], int64_t{2}, int64_t{333333}, int64_t{500000}, int64_t{777777}, kRecords}) {
    const Answer a = Client().As("GET", "/1/classes/TAScore/r" + std::to_string(t) + "/rank?by=Score");
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body.value("rank", int64_t{0}), CountedRank(t)) << "record r" << t;
  }
}

// Each server keeps the board's order in memory; one must never answer from it once another
// server on the same database has saved, nor after its own saves that follow such a save.
TEST_P(CloudStore, RanksFollowSavesMadeThroughAnotherServerOnTheSameDatabase) {
  StartServer();
  CloudProcess other;
  other.Start(ServerArgs());
  CloudClient there(other.Port());
  std::vector<std::string> ids;  // in the order of the board
  std::vector<std::unique_ptr<CloudClient>> owners;  // one installation per record
  for (int s : {5, 3, 1}) {
    owners.push_back(std::make_unique<CloudClient>(Server().Port()));
    ids.push_back(owners.back()->Create("TAScore", {{"Score", s}}));
  }
  auto ranks = [&](CloudClient& c) {
    std::vector<int64_t> got;
    for (const std::string& id : ids)
      got.push_back(c.As("GET", "/1/classes/TAScore/" + id + "/rank?by=Score").body.value("rank", int64_t{0}));
    return got;
  };
  ASSERT_EQ(ranks(Client()), (std::vector<int64_t>{1, 2, 3}));
  ids.insert(ids.begin(), there.Create("TAScore", {{"Score", 9}}));
  EXPECT_EQ(ranks(Client()), (std::vector<int64_t>{1, 2, 3, 4})) << "a creation through the other server";
  const std::string last = ids.back();
  ASSERT_EQ(owners.back()->As("PUT", "/1/classes/TAScore/" + last, R"({"Score": 7})").status, 200);
  ids.pop_back();
  ids.insert(ids.begin() + 1, last);
  EXPECT_EQ(ranks(Client()), (std::vector<int64_t>{1, 2, 3, 4})) << "an own update after the other server's save";
  EXPECT_EQ(ranks(there), (std::vector<int64_t>{1, 2, 3, 4})) << "the other server after this one's update";
}

TEST_P(CloudStore, AKillInTheMiddleOfAStreamOfSavesLosesNoneThatWasAcknowledged) {
  WriteClasses({{"pageSize", 1000}, {"maxLimit", 1000}});
  StartServer();
  std::mutex m;
  std::map<std::string, int64_t> acknowledged;  // record -> the last score the server confirmed
  std::atomic<int> acks{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> writerEnded{false};
  std::thread stream([&] {
    // Each record is another installation's: an installation has one record per board.
    std::vector<std::unique_ptr<CloudClient>> writers;
    std::vector<std::string> ids;
    for (int64_t k = 1; k <= 2000 && !stop; ++k) {
      // Scores only grow, so a record may read a later score than its last acknowledgement
      // (a save under way at the kill) but never an earlier one.
      if (k % 3 == 1 || ids.empty()) {
        writers.push_back(std::make_unique<CloudClient>(Server().Port()));
        const Answer a = writers.back()->As("POST", "/1/classes/TAScore", nlohmann::json{{"Score", k}}.dump());
        if (a.status != 201) break;
        ids.push_back(a.body["objectId"]);
        std::lock_guard<std::mutex> lock(m);
        acknowledged[ids.back()] = k;
      } else {
        const size_t i = static_cast<size_t>(k) % ids.size();
        const Answer a = writers[i]->As("PUT", "/1/classes/TAScore/" + ids[i], nlohmann::json{{"Score", k}}.dump());
        if (a.status != 200) break;
        std::lock_guard<std::mutex> lock(m);
        acknowledged[ids[i]] = k;
      }
      ++acks;
    }
    writerEnded = true;
  });
  // A writer refused before its 150th save ends the wait at once; a stalled one, the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (acks < 150 && !writerEnded && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int ackedBeforeKill = acks;
  Server().Kill();
  stop = true;
  stream.join();
  ASSERT_GE(ackedBeforeKill, 150) << "the writer ended or stalled before the kill";
  StartServer();
  const Answer all = Client().As("GET", "/1/classes/TAScore?order=-Score");
  ASSERT_EQ(all.status, 200) << all.body.dump();
  std::map<std::string, int64_t> stored;
  for (const auto& r : all.body["results"]) stored[r["objectId"]] = r["Score"];
  ASSERT_GE(acknowledged.size(), 50u);
  for (const auto& [id, score] : acknowledged) {
    ASSERT_TRUE(stored.count(id)) << "an acknowledged creation was lost: " << id;
    EXPECT_GE(stored[id], score) << "an acknowledged update was lost: " << id;
  }
}

// Players saving at once, so that their saves share transactions, and a kill -9 among them:
// every save that was answered is stored, in either SQLite sync (the log survives a kill of the
// server either way), and the counts that ranks read add up to the records.
TEST_P(CloudStore, SavesSharingTransactionsKeepEveryAcknowledgedOneAcrossAKill) {
  WriteClasses({{"pageSize", 1000}, {"maxLimit", 1000}});
  const std::vector<std::vector<std::string>> syncs =
      GetParam() == "sqlite" ? std::vector<std::vector<std::string>>{{"--sqlite-sync", "full"}, {"--sqlite-sync", "normal"}}
                             : std::vector<std::vector<std::string>>{{}};
  for (const std::vector<std::string>& sync : syncs) {
    SCOPED_TRACE(sync.empty() ? "postgresql" : sync[1]);
    StartServer(sync);
    constexpr int kPlayers = 24;
    std::vector<std::string> ids(kPlayers);
    std::vector<int64_t> acknowledged(kPlayers, -1);  // each player's last confirmed score
    std::atomic<int> acks{0}, ended{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int p = 0; p < kPlayers; ++p)
      players.emplace_back([&, p] {
        CloudClient client(Server().Port());
        const Answer made = client.As("POST", "/1/classes/TAScore", nlohmann::json{{"Score", p}}.dump());
        if (made.status == 201) {
          ids[p] = made.body["objectId"];
          acknowledged[p] = p;
          ++acks;
          // Scores only grow: a record may hold a save under way at the kill, never an older one.
          for (int64_t score = p + kPlayers; !stop && score < 10000000; score += kPlayers) {
            if (client.As("PUT", "/1/classes/TAScore/" + ids[p], nlohmann::json{{"Score", score}}.dump()).status != 200)
              break;
            acknowledged[p] = score;
            ++acks;
          }
        }
        ++ended;
      });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (acks < 600 && ended == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = acks;
    Server().Kill();
    stop = true;
    for (std::thread& t : players) t.join();
    ASSERT_GE(before, 600) << "the players stopped or stalled before the kill";

    std::map<std::string, int64_t> stored;
    std::map<int64_t, int64_t> holding;  // score -> records, counted from the records
    const auto db = Direct();
    for (const cloud::SqlRow& r : db->Exec("SELECT \"objectId\", \"f_Score\" FROM \"cls_TAScore\"", {})) {
      stored[r[0]] = std::stoll(r[1]);
      ++holding[std::stoll(r[1])];
    }
    for (int p = 0; p < kPlayers; ++p) {
      ASSERT_FALSE(ids[p].empty()) << "player " << p << " made no record";
      ASSERT_TRUE(stored.count(ids[p])) << "an acknowledged creation was lost: " << ids[p];
      EXPECT_GE(stored[ids[p]], acknowledged[p]) << "an acknowledged save was lost: " << ids[p];
    }
    std::map<int64_t, int64_t> counted;
    for (const cloud::SqlRow& r : db->Exec("SELECT \"value\", \"n\" FROM \"cnt_TAScore_Score\" WHERE \"n\" <> 0", {}))
      counted[std::stoll(r[0])] = std::stoll(r[1]);
    EXPECT_EQ(counted, holding) << "the counts per score disagree with the records";
  }
}

INSTANTIATE_TEST_SUITE_P(Db, CloudStore, testing::Values("sqlite", "postgresql"), BackendName);

}  // namespace
}  // namespace sky::test
