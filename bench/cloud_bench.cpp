// The menu's leaderboard work on a board of a million records while players save: every round
// one of twenty players saves a new score (one round in twenty a score that enters the top 100,
// the others below it), then the menu reads the top 100 and the own rank (own record in the
// middle of the board and at its end). Through skyhop-cloud on SQLite and on PostgreSQL, side
// by side with Redis doing the same with ZADD, ZREVRANGE 0 99 WITHSCORES and ZREVRANK, round for
// round in turn, its log synced on every write as SQLite and PostgreSQL sync every commit.
// TAScore is served with --unverified: a save stores its score at once, which is the store's
// write a verified run ends in once the verifier has played it again (timing posted runs would
// time the verifier, which replay_bench measures).
// The answers are checked against a model of the board (every round with --smoke, a short form
// for the tests, else every 50th round and after the last); a wrong one fails the bench.
// Every server is started here on a loopback port; each case runs a bounded number of rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/cloud_process.h"
#include "harness/pg_cluster.h"
#include "servers/cloud/postgres_connection.h"
#include "servers/cloud/sqlite_connection.h"

namespace {

using namespace sky;
using Clock = std::chrono::steady_clock;

int64_t kRecords = 1000000;
int kRounds = 1000;  // enough for a p99 that is not just the slowest round
int kCheckEvery = 50;
constexpr int kSavers = 20;
constexpr int kEnterEvery = 20;  // one save in this many enters the top 100

int64_t ScoreOf(int64_t i) { return (i * 31) % 997; }

struct Latency {
  double median = 0, p99 = 0;  // microseconds
};

// A Redis of our own, spoken to in its wire protocol.
class Redis {
 public:
  bool Start(const std::string& dir) {
    port_ = test::FreePort();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string port = std::to_string(port_);
      freopen("/dev/null", "w", stdout);
      execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
             "--appendonly", "yes", "--appendfsync", "always", "--dir", dir.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      usleep(50000);
      if (Connect() && Command({"PING"}) == "PONG") return true;
    }
    return false;
  }
  ~Redis() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Send(const std::vector<std::string>& args) {
    std::string out = "*" + std::to_string(args.size()) + "\r\n";
    for (const std::string& a : args) out += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
    for (size_t sent = 0; sent < out.size();) {
      const ssize_t n = write(fd_, out.data() + sent, out.size() - sent);
      if (n <= 0) throw std::runtime_error("redis: write failed");
      sent += static_cast<size_t>(n);
    }
  }
  // Reads one reply whole; returns its first simple or bulk value.
  std::string Reply() {
    const std::string head = Line();
    if (head.empty()) throw std::runtime_error("redis: no reply");
    if (head[0] == '-') throw std::runtime_error("redis: " + head);
    if (head[0] == '+' || head[0] == ':') return head.substr(1);
    if (head[0] == '$') {
      const long n = std::stol(head.substr(1));
      if (n < 0) return "";
      std::string v = Bytes(static_cast<size_t>(n) + 2);
      return v.substr(0, static_cast<size_t>(n));
    }
    const long count = std::stol(head.substr(1));
    std::string first;
    for (long i = 0; i < count; ++i) {
      std::string v = Reply();
      if (i == 0) first = v;
    }
    return first;
  }
  std::string Command(const std::vector<std::string>& args) {
    Send(args);
    return Reply();
  }

 private:
  bool Connect() {
    if (fd_ >= 0) close(fd_);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  std::string Line() {
    std::string s;
    for (;;) {
      const std::string c = Bytes(1);
      if (c == "\n" && !s.empty() && s.back() == '\r') return s.substr(0, s.size() - 1);
      s += c;
    }
  }
  std::string Bytes(size_t n) {
    while (buffer_.size() < n) {
      char chunk[65536];
      const ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("redis: connection closed");
      buffer_.append(chunk, static_cast<size_t>(got));
    }
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }

  pid_t pid_ = 0;
  int port_ = 0;
  int fd_ = -1;
  std::string buffer_;
};


Latency Of(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// What a round took: the save, and the menu's reads after it (microseconds).
struct RoundTimes {
  std::vector<double> save, reads;
};

// The board as it must be: the filled records (never saved again) and the players' records.
class Board {
 public:
  Board() {
    for (int64_t i = 1; i <= kRecords; ++i) filled_.push_back({ScoreOf(i), i});
    std::sort(filled_.begin(), filled_.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
  }
  // A player's save: it comes after every earlier update of its score.
  void Save(int player, int64_t score) { players_[player] = {score, ++seq_}; }
  // The 1-based place of the filled record `i` (saved before any player's).
  int64_t FilledRank(int64_t i) const {
    const int64_t score = ScoreOf(i);
    int64_t ahead = 0;
    for (const auto& [s, j] : filled_) {
      if (s < score) break;
      if (s > score || j < i) ++ahead;
    }
    for (const auto& [p, key] : players_)
      if (key.first > score) ++ahead;
    return ahead + 1;
  }
  // The first 100 places, as (object, score): "r<i>" for a filled record, the player's index else.
  std::vector<std::pair<std::string, int64_t>> Top(const std::vector<std::string>& playerIds) const {
    std::vector<std::pair<std::pair<int64_t, int64_t>, std::string>> players;  // ((score, -seq), id)
    for (const auto& [p, key] : players_) players.push_back({{key.first, -key.second}, playerIds[static_cast<size_t>(p)]});
    std::sort(players.rbegin(), players.rend());
    std::vector<std::pair<std::string, int64_t>> out;
    size_t a = 0, b = 0;
    while (out.size() < 100 && (a < filled_.size() || b < players.size())) {
      // A player ties after the filled records of its score: they were updated first.
      if (b < players.size() && (a == filled_.size() || players[b].first.first > filled_[a].first)) {
        out.push_back({players[b].second, players[b].first.first});
        ++b;
      } else {
        out.push_back({"r" + std::to_string(filled_[a].second), filled_[a].first});
        ++a;
      }
    }
    return out;
  }

 private:
  std::vector<std::pair<int64_t, int64_t>> filled_;  // (score, i), in the board's order
  std::map<int, std::pair<int64_t, int64_t>> players_;  // (score, order of the save)
  int64_t seq_ = 0;
};

// The score of round `round`'s save: now and then one above every other, else one below the top.
int64_t SaveScore(int round) { return round % kEnterEvery == 0 ? 1000 + round : 1 + (round * 7919L) % 900; }

double Since(Clock::time_point start) { return std::chrono::duration<double, std::micro>(Clock::now() - start).count(); }

// One case of a round, timed in two parts: its save, then its reads.
using Case = std::function<void(int round, double& saveUs, double& readsUs)>;

std::vector<RoundTimes> Measure(int rounds, const std::vector<Case>& cases) {
  std::vector<RoundTimes> out(cases.size());
  for (int i = 0; i < rounds; ++i)
    for (size_t c = 0; c < cases.size(); ++c) {
      double save = 0, reads = 0;
      cases[c](i, save, reads);
      out[c].save.push_back(save);
      out[c].reads.push_back(reads);
    }
  return out;
}


struct Result {
  std::string name;
  Latency middle, end, save;
};

// Redis's round: the player's ZADD, then the menu's two reads.
Case RedisRound(Redis& redis, int64_t record) {
  return [&redis, record](int round, double& saveUs, double& readsUs) {
    auto start = Clock::now();
    redis.Command({"ZADD", "TAScore", std::to_string(SaveScore(round)), "p" + std::to_string(round % kSavers)});
    saveUs = Since(start);
    start = Clock::now();
    const std::string first = redis.Command({"ZREVRANGE", "TAScore", "0", "99", "WITHSCORES"});
    const std::string rank = redis.Command({"ZREVRANK", "TAScore", "r" + std::to_string(record)});
    readsUs = Since(start);
    if (first.empty() || rank.empty()) throw std::runtime_error("Redis answered the menu's work with nothing");
  };
}

// skyhop-cloud over the given database, filled straight in the database once the server has
// made its tables; with Redis (when there is one) taking turns with it: its results, then
// Redis's beside them.
std::vector<Result> Cloud(const std::string& name, const std::string& database,
                          std::unique_ptr<cloud::SqlConnection> direct, const std::filesystem::path& dir,
                          int64_t middle, int64_t end, Redis* redis) {
  test::CloudProcess server;
  const std::vector<std::string> args{"--db", database, "--rate", "0", "--unverified",
                                      "--settings", (dir / "none.json").string()};
  server.Start(args);
  const auto fillStart = Clock::now();
  direct->Exec("WITH RECURSIVE s(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM s WHERE i < " +
                   std::to_string(kRecords) +
                   ") INSERT INTO \"cls_TAScore\" (\"rid\", \"objectId\", \"owner\", \"createdAt\", \"updatedAt\", "
                   "\"f_Score\", \"f_Name\") SELECT i, 'r' || i, 0, i, i, (i * 31) % 997, 'player' FROM s",
               {});
  if (name == "PostgreSQL") {
    // Rows made here bypassed the sequence that numbers the server's own.
    direct->Exec("SELECT setval(pg_get_serial_sequence('\"cls_TAScore\"', 'rid'), " + std::to_string(kRecords) + ")", {});
    direct->Exec("ANALYZE \"cls_TAScore\"", {});
  }
  server.Stop();
  server.Start(args);  // it counts the scores of the rows written behind its back
  std::printf("  %s: %lld records in %.1f s\n", name.c_str(), static_cast<long long>(kRecords),
              std::chrono::duration<double>(Clock::now() - fillStart).count());
  std::fflush(stdout);

  // The players' saves share one kept-alive connection, each with its installation's token, as
  // the menu's reads share another: two connections, as Redis's rounds use one.
  Board board;
  test::CloudClient saves(server.Port());
  std::vector<httplib::Headers> players;
  std::vector<std::string> ids;
  for (int p = 0; p < kSavers; ++p) {
    players.push_back({{"X-Skyhop-Application-Key", test::kTestKey}, {"X-Skyhop-Installation-Token", saves.Register()}});
    const test::Answer made = saves.Call("POST", "/1/classes/TAScore",
                                         nlohmann::json{{"Score", 1}, {"Name", "p" + std::to_string(p)}}.dump(),
                                         players.back());
    ids.push_back(made.status == 201 ? made.body.value("objectId", "") : "");
    if (ids.back().empty()) throw std::runtime_error(name + ": skyhop-cloud refused a player's record");
    board.Save(p, 1);
  }
  test::CloudClient menu(server.Port());
  const std::string top = "/1/classes/TAScore?order=-Score&limit=100";
  auto rankOf = [](int64_t record) { return "/1/classes/TAScore/r" + std::to_string(record) + "/rank?by=Score"; };
  const int64_t middleRank0 = board.FilledRank(middle);
  // The answers, decoded and held against the model; the timed rounds read them whole, as the
  // Redis rounds read theirs, and leave decoding them to the game.
  auto check = [&](const std::string& when) {
    const test::Answer page = menu.As("GET", top);
    std::vector<std::pair<std::string, int64_t>> got;
    for (const auto& r : page.body["results"]) got.push_back({r.value("objectId", ""), r.value("Score", int64_t{-1})});
    const auto want = board.Top(ids);
    if (page.status != 200 || got != want)
      throw std::runtime_error(name + ": skyhop-cloud's top 100 " + when + " is not the board's (first: " +
                               (got.empty() ? "none" : got[0].first + " " + std::to_string(got[0].second)) +
                               ", expected " + want[0].first + " " + std::to_string(want[0].second) + ")");
    for (int64_t record : {middle, end}) {
      const int64_t rank = menu.As("GET", rankOf(record)).body.value("rank", int64_t{0});
      if (rank != board.FilledRank(record))
        throw std::runtime_error(name + ": skyhop-cloud ranks r" + std::to_string(record) + " " + std::to_string(rank) +
                                 " " + when + ", not " + std::to_string(board.FilledRank(record)));
    }
  };
  check("before the rounds");
  auto round = [&](int64_t record) {
    return [&, record, rank = rankOf(record)](int i, double& saveUs, double& readsUs) {
      const int p = i % kSavers;
      auto start = Clock::now();
      const auto saved = saves.Call("PUT", "/1/classes/TAScore/" + ids[static_cast<size_t>(p)],
                                    nlohmann::json{{"Score", SaveScore(i)}}.dump(), players[static_cast<size_t>(p)]);
      saveUs = Since(start);
      if (saved.status != 200) throw std::runtime_error(name + ": skyhop-cloud refused a save");
      board.Save(p, SaveScore(i));
      start = Clock::now();
      if (menu.Fetch(top).first != 200 || menu.Fetch(rank).first != 200)
        throw std::runtime_error(name + ": skyhop-cloud refused the menu's work");
      readsUs = Since(start);
      if ((i + 1) % kCheckEvery == 0) check("after save " + std::to_string(i + 1));
    };
  };
  std::vector<Case> middleCases{round(middle)}, endCases{round(end)};
  if (redis) {
    middleCases.push_back(RedisRound(*redis, middle));
    endCases.push_back(RedisRound(*redis, end));
  }
  const auto m = Measure(kRounds, middleCases);
  const auto e = Measure(kRounds, endCases);
  check("after the rounds");
  if (board.FilledRank(middle) == middleRank0)
    throw std::runtime_error(name + ": no save moved the middle record; the rounds measured no saves");
  std::vector<Result> r;
  for (size_t c = 0; c < m.size(); ++c) {
    std::vector<double> saves = m[c].save;
    saves.insert(saves.end(), e[c].save.begin(), e[c].save.end());
    r.push_back(Result{c == 0 ? name : std::string("Redis"), Of(m[c].reads), Of(e[c].reads), Of(saves)});
  }
  return r;
}

void FillRedis(Redis& redis) {
  constexpr int kBatch = 1000;
  for (int64_t i = 1; i <= kRecords; i += kBatch) {
    std::vector<std::string> zadd{"ZADD", "TAScore"};
    for (int64_t j = i; j < i + kBatch && j <= kRecords; ++j) {
      zadd.push_back(std::to_string(ScoreOf(j)));
      zadd.push_back("r" + std::to_string(j));
    }
    redis.Send(zadd);
  }
  for (int64_t i = 1; i <= kRecords; i += kBatch) redis.Reply();
  for (int p = 0; p < kSavers; ++p) redis.Command({"ZADD", "TAScore", "1", "p" + std::to_string(p)});
  if (redis.Command({"ZCARD", "TAScore"}) != std::to_string(kRecords + kSavers))
    throw std::runtime_error("Redis holds another board than the one filled");
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
  if (smoke) {
    kRecords = 3000;
    kRounds = 60;
    kCheckEvery = 1;
  }
  // The record in the middle of the order (the first update of its score) and the last one.
  int64_t middle = 0, end = 0;
  for (int64_t i = 1; i <= kRecords; ++i) {
    if (!middle && ScoreOf(i) == 498) middle = i;
    if (ScoreOf(i) == 0) end = i;  // lowest score, latest update: last
  }
  sky::test::TempDir dir("cloudbench");
  std::vector<std::vector<Result>> results;  // each database, with Redis beside it
  std::printf("cloud_bench%s: a save, then the menu's work (top 100 + own rank), on %lld records, %d rounds each\n",
              smoke ? " --smoke" : "", static_cast<long long>(kRecords), kRounds);
  std::printf("  TAScore served --unverified: saves store at once, as a verified run's save does once played\n");
  std::fflush(stdout);  // the servers started below must not inherit unwritten output
  try {
    Redis redis;
    Redis* beside = nullptr;
    if (redis.Start(dir.Path().string())) {
      FillRedis(redis);
      beside = &redis;
    } else if (smoke) {
      std::printf("  Redis: skipped (redis-server could not be started)\n");
    } else {
      throw std::runtime_error("redis-server could not be started: nothing to measure against");
    }
    const std::string file = (dir.Path() / "bench.sqlite").string();
    results.push_back(Cloud("SQLite", file, std::make_unique<cloud::SqliteConnection>(file), dir.Path(), middle, end, beside));
    test::PgCluster pg;
    if (pg.Available())
      results.push_back(Cloud("PostgreSQL", pg.Address(), std::make_unique<cloud::PostgresConnection>(pg.Address()),
                              dir.Path(), middle, end, beside));
    else
      std::printf("  PostgreSQL: skipped (%s)\n", pg.Why().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloud_bench: %s\n", e.what());
    return 1;
  }
  if (smoke) {
    std::printf("answers checked after every save: right\n");
    return 0;
  }
  std::printf("\nthe menu's reads after each save, and the saves (microseconds)\n");
  std::printf("%-11s %14s %14s %14s %14s %12s %12s\n", "", "middle median", "middle p99", "end median", "end p99",
              "save median", "save p99");
  for (const std::vector<Result>& pair : results)
    for (const Result& r : pair)
      std::printf("%-11s %12.0fus %12.0fus %12.0fus %12.0fus %10.0fus %10.0fus\n", r.name.c_str(), r.middle.median,
                  r.middle.p99, r.end.median, r.end.p99, r.save.median, r.save.p99);
  std::printf("\nratios against Redis beside each; goal for the reads' medians: SQLite 1.5 or less, PostgreSQL 2 or less\n");
  for (const std::vector<Result>& pair : results) {
    if (pair.size() < 2) continue;
    const Result &r = pair[0], &base = pair[1];
    const double goal = r.name == "SQLite" ? 1.5 : 2.0;
    const double mid = r.middle.median / base.middle.median, last = r.end.median / base.end.median;
    std::printf("%-11s middle median %.2f, p99 %.2f; end median %.2f, p99 %.2f; save median %.2f: %s\n",
                r.name.c_str(), mid, r.middle.p99 / base.middle.p99, last, r.end.p99 / base.end.p99,
                r.save.median / base.save.median, std::max(mid, last) <= goal ? "met" : "not met");
  }
  return 0;
}
