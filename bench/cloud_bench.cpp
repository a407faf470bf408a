// The menu's leaderboard work on a board of a million records: the top 100 and the own rank
// (own record in the middle of the board and at its end), through skyhop-cloud on SQLite and
// on PostgreSQL, side by side with Redis answering ZREVRANGE 0 99 WITHSCORES + ZREVRANK for
// the same data, round for round in turn; and durable saves per second (Redis with its log
// synced on every write).
// Every server is started here on a loopback port; each case runs a bounded number of rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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

constexpr int64_t kRecords = 1000000;
constexpr int kRounds = 1000;  // enough for a p99 that is not just the slowest round
constexpr int kSaves = 200;

int64_t ScoreOf(int64_t i) { return (i * 31) % 997; }

struct Latency {
  double median = 0, p99 = 0;  // microseconds
};

// Each round runs every case once, in turn, so that the cases share whatever else the machine
// is doing at the time; the latencies of each case, in microseconds.
std::vector<Latency> Measure(int rounds, const std::vector<std::function<void()>>& cases) {
  std::vector<std::vector<double>> us(cases.size());
  for (int i = 0; i < rounds; ++i)
    for (size_t c = 0; c < cases.size(); ++c) {
      const auto start = Clock::now();
      cases[c]();
      us[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  std::vector<Latency> out;
  for (std::vector<double>& u : us) {
    std::sort(u.begin(), u.end());
    out.push_back({u[u.size() / 2], u[std::min(u.size() - 1, u.size() * 99 / 100)]});
  }
  return out;
}

// Saves per second of each case, the cases taking turns as in Measure.
std::vector<double> PerSecond(int count, const std::vector<std::function<void(int)>>& cases) {
  std::vector<double> seconds(cases.size());
  for (int i = 0; i < count; ++i)
    for (size_t c = 0; c < cases.size(); ++c) {
      const auto start = Clock::now();
      cases[c](i);
      seconds[c] += std::chrono::duration<double>(Clock::now() - start).count();
    }
  std::vector<double> out;
  for (double s : seconds) out.push_back(count / s);
  return out;
}

// The record in the middle of the order, and the last one, with their ranks once the benchmark's
// own record (score 1) has joined the board.
struct Own {
  int64_t middle = 0, end = 0;
  int64_t middleRank = 1, endRank = kRecords + 1;
};
Own OwnRecords() {
  Own o;
  for (int64_t i = 1; i <= kRecords; ++i) {
    if (!o.middle && ScoreOf(i) == 498) o.middle = i;  // the first update of its score
    if (ScoreOf(i) > 498) ++o.middleRank;
    if (ScoreOf(i) == 0) o.end = i;  // lowest score, latest update: last
  }
  return o;
}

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

struct Result {
  std::string name;
  Latency middle, end;
  double savesPerSecond = 0;
};

// skyhop-cloud over the given database, filled straight in the database once the server has
// made its tables.
// The menu's work in Redis, and a save.
std::function<void()> RedisMenu(Redis& redis, int64_t record) {
  return [&redis, record] {
    redis.Command({"ZREVRANGE", "TAScore", "0", "99", "WITHSCORES"});
    redis.Command({"ZREVRANK", "TAScore", "r" + std::to_string(record)});
  };
}
std::function<void(int)> RedisSave(Redis& redis) {
  return [&redis](int i) { redis.Command({"ZADD", "TAScore", std::to_string(i), "me"}); };
}

// skyhop-cloud over the given database, filled straight in the database once the server has
// made its tables; with Redis (when there is one) taking turns with it: its results, then
// Redis's beside them.
std::vector<Result> Cloud(const std::string& name, const std::string& database,
                          std::unique_ptr<cloud::SqlConnection> direct, const std::filesystem::path& dir,
                          const Own& own, Redis* redis) {
  test::CloudProcess server;
  // Scores rank as posted: this times the menu's reads, not the verifier.
  const std::vector<std::string> args{"--db", database, "--rate", "0", "--unverified", "--settings",
                                      (dir / "none.json").string()};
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
  test::CloudClient client(server.Port());
  const std::string mine = client.Create("TAScore", {{"Score", 1}, {"Name", "me"}});
  // The answers are checked once, decoded; the timed rounds read them whole, as the Redis rounds
  // read theirs, and leave decoding them to the game.
  const std::string top = "/1/classes/TAScore?order=-Score&limit=100";
  auto rankOf = [](int64_t record) { return "/1/classes/TAScore/r" + std::to_string(record) + "/rank?by=Score"; };
  if (client.As("GET", top).body["results"].size() != 100 ||
      client.As("GET", rankOf(own.middle)).body.value("rank", int64_t{0}) != own.middleRank ||
      client.As("GET", rankOf(own.end)).body.value("rank", int64_t{0}) != own.endRank)
    throw std::runtime_error(name + ": skyhop-cloud answered the menu's work wrongly");
  auto menu = [&](int64_t record) {
    return [&client, &top, rank = rankOf(record)] {
      if (client.Fetch(top).first != 200 || client.Fetch(rank).first != 200)
        throw std::runtime_error("skyhop-cloud refused the menu's work");
    };
  };
  auto save = [&](int i) {
    if (client.As("PUT", "/1/classes/TAScore/" + mine, nlohmann::json{{"Score", i}}.dump()).status != 200)
      throw std::runtime_error("skyhop-cloud refused a save");
  };
  std::vector<std::function<void()>> middleCases{menu(own.middle)}, endCases{menu(own.end)};
  std::vector<std::function<void(int)>> saveCases{save};
  if (redis) {
    middleCases.push_back(RedisMenu(*redis, own.middle));
    endCases.push_back(RedisMenu(*redis, own.end));
    saveCases.push_back(RedisSave(*redis));
  }
  const auto middle = Measure(kRounds, middleCases);
  const auto end = Measure(kRounds, endCases);
  const auto saves = PerSecond(kSaves, saveCases);
  std::vector<Result> r;
  for (size_t c = 0; c < middle.size(); ++c)
    r.push_back(Result{c == 0 ? name : std::string("Redis"), middle[c], end[c], saves[c]});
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
}

}  // namespace

int main() {
  const Own own = OwnRecords();
  sky::test::TempDir dir("cloudbench");
  std::vector<std::vector<Result>> results;  // each database, with Redis beside it
  std::printf("cloud_bench: the menu's work (top 100 + own rank) on %lld records, %d rounds each\n",
              static_cast<long long>(kRecords), kRounds);
  std::fflush(stdout);  // the servers started below must not inherit unwritten output
  try {
    Redis redis;
    Redis* beside = nullptr;
    if (redis.Start(dir.Path().string())) {
      FillRedis(redis);
      beside = &redis;
    } else {
      std::printf("  Redis: skipped (redis-server could not be started)\n");
    }
    const std::string file = (dir.Path() / "bench.sqlite").string();
    results.push_back(Cloud("SQLite", file, std::make_unique<cloud::SqliteConnection>(file), dir.Path(), own, beside));
    test::PgCluster pg;
    if (pg.Available())
      results.push_back(Cloud("PostgreSQL", pg.Address(), std::make_unique<cloud::PostgresConnection>(pg.Address()),
                              dir.Path(), own, beside));
    else
      std::printf("  PostgreSQL: skipped (%s)\n", pg.Why().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloud_bench: %s\n", e.what());
    return 1;
  }
  std::printf("\n%-11s %14s %14s %14s %14s %12s\n", "", "middle median", "middle p99", "end median", "end p99",
              "saves/s");
  for (const std::vector<Result>& pair : results)
    for (const Result& r : pair)
      std::printf("%-11s %12.0fus %12.0fus %12.0fus %12.0fus %12.0f\n", r.name.c_str(), r.middle.median, r.middle.p99,
                  r.end.median, r.end.p99, r.savesPerSecond);
  std::printf("\nratios against Redis beside each (goal for the menu's work: 2 or less; saves: higher is better)\n");
  for (const std::vector<Result>& pair : results) {
    if (pair.size() < 2) continue;
    const Result &r = pair[0], &base = pair[1];
    std::printf("%-11s middle median %.2f, p99 %.2f; end median %.2f, p99 %.2f; saves %.2f\n", r.name.c_str(),
                r.middle.median / base.middle.median, r.middle.p99 / base.middle.p99, r.end.median / base.end.median,
                r.end.p99 / base.end.p99, r.savesPerSecond / base.savesPerSecond);
  }
  return 0;
}
