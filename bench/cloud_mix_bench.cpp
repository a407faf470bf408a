// Mixed traffic at matched durability: many clients, each on a kept-alive connection doing the
// game's mix as fast as the answers come (a save, the top 100, its own rank), on a board of
// 100,000 records, against skyhop-cloud on SQLite and against Redis doing the same with ZADD,
// ZREVRANGE 0 99 WITHSCORES and ZREVRANK. Each pair is synced alike: SQLite's full sync (every
// commit synced to disk) beside Redis's appendfsync always, SQLite's synchronous=NORMAL (the log
// synced when it is copied back) beside appendfsync everysec. Prints the operations per second
// side by side, the store's as times Redis's, against the goal of at least half, and "met" or
// "not met". Every answer is checked as it comes, and every client's rank and score against the
// database after each run: a wrong answer, a refused request or a client never served fails it.
// `--smoke` (in the tests) runs 4 clients for a second and a half on 2,000 records.
// Every server is started here on loopback; every run is bounded in time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "harness/cloud_process.h"
#include "harness/redis_process.h"
#include "harness/temp_dir.h"
#include "servers/cloud/sqlite_connection.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int gClients = 50;
auto gRun = std::chrono::milliseconds(10000);
int64_t gBoard = 100000;
constexpr double kGoal = 0.5;  // the store's operations per second as times Redis's, at least

// One blocking kept-alive connection to a loopback port; every read and write gives up after
// 5 s (the game client's timeout), so no run can hang.
class Wire {
 public:
  explicit Wire(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("cannot connect");
  }
  ~Wire() { close(fd_); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  void Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = write(fd_, bytes.data() + sent, bytes.size() - sent);
      if (n <= 0) throw std::runtime_error("the connection closed while sending");
      sent += static_cast<size_t>(n);
    }
  }
  // The buffer holds at least `n` bytes after this.
  void Need(size_t n) {
    while (buffer_.size() < n) More();
  }
  // The position of `what` in the buffer, reading until it is there.
  size_t Find(const std::string& what, size_t from = 0) {
    for (;;) {
      const size_t at = buffer_.find(what, from);
      if (at != std::string::npos) return at;
      More();
    }
  }
  std::string Take(size_t n) {
    Need(n);
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return out;
  }

 private:
  void More() {
    char chunk[65536];
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got <= 0) throw std::runtime_error("no answer within 5 s, or the connection closed");
    buffer_.append(chunk, static_cast<size_t>(got));
  }
  int fd_ = -1;
  std::string buffer_;
};

// An answer that came but is not what was asked: the bench, or the server, is wrong.
struct WrongAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- the store's side: HTTP ----

struct HttpAnswer {
  int status = 0;
  std::string body;
};

HttpAnswer Http(Wire& wire, const std::string& method, const std::string& target, const std::string& token,
                const std::string& body) {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: cloud\r\nX-Skyhop-Application-Key: " +
                  sky::test::kTestKey + "\r\n";
  if (!token.empty()) r += "X-Skyhop-Installation-Token: " + token + "\r\n";
  if (!body.empty()) r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  wire.Send(r + "\r\n" + body);
  const size_t head = wire.Find("\r\n\r\n");
  const std::string headers = wire.Take(head + 4);
  HttpAnswer a;
  a.status = std::stoi(headers.substr(9, 3));
  const size_t at = headers.find("Content-Length: ");
  a.body = wire.Take(at == std::string::npos ? 0 : std::stoul(headers.substr(at + 16)));
  return a;
}

// ---- Redis's side: its wire protocol ----

struct RespReply {
  char kind = 0;  // + - : $ *
  std::string text;
  std::vector<RespReply> items;
};

RespReply Resp(Wire& wire) {
  const std::string line = wire.Take(wire.Find("\r\n") + 2);
  RespReply r{line[0], line.substr(1, line.size() - 3), {}};
  if (r.kind == '$') {
    const long n = std::stol(r.text);
    r.text = n < 0 ? "" : wire.Take(static_cast<size_t>(n) + 2).substr(0, static_cast<size_t>(n));
  } else if (r.kind == '*') {
    const long n = std::stol(r.text);
    for (long i = 0; i < n; ++i) r.items.push_back(Resp(wire));
  }
  return r;
}

RespReply Command(Wire& wire, const std::vector<std::string>& args) {
  std::string out = "*" + std::to_string(args.size()) + "\r\n";
  for (const std::string& a : args) out += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
  wire.Send(out);
  RespReply r = Resp(wire);
  if (r.kind == '-') throw std::runtime_error("Redis refused " + args[0] + ": " + r.text);
  return r;
}

// ---- one run ----

// What one client does: set up once, then rounds of the mix; each round answers how many
// operations it made, and throws on a wrong or missing answer. `last` is the score it saved last.
struct Client {
  virtual ~Client() = default;
  virtual void Begin() = 0;
  virtual int Round(int64_t score, std::vector<double>& ms) = 0;
  int64_t last = 1;
};

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

class StoreClient : public Client {
 public:
  explicit StoreClient(int port) : wire_(port) {}
  void Begin() override {
    const HttpAnswer reg = Http(wire_, "POST", "/1/installations", "", "{}");
    if (reg.status != 201) throw std::runtime_error("registration answered " + std::to_string(reg.status));
    token_ = nlohmann::json::parse(reg.body).at("token");
    const HttpAnswer made = Http(wire_, "POST", "/1/classes/TAScore", token_, R"({"Score":1,"Name":"player"})");
    if (made.status != 201) throw std::runtime_error("a record's creation answered " + std::to_string(made.status));
    id = nlohmann::json::parse(made.body).at("objectId");
  }
  int Round(int64_t score, std::vector<double>& ms) override {
    auto t = Clock::now();
    const HttpAnswer saved = Http(wire_, "PUT", "/1/classes/TAScore/" + id, token_, "{\"Score\":" + std::to_string(score) + "}");
    if (saved.status != 200) throw std::runtime_error("a save answered " + std::to_string(saved.status) + " " + saved.body);
    last = score;
    ms.push_back(MsSince(t));
    t = Clock::now();
    const HttpAnswer top = Http(wire_, "GET", "/1/classes/TAScore?order=-Score&limit=100", token_, "");
    ms.push_back(MsSince(t));
    // The page is checked whole: 100 records, in descending order.
    const auto page = nlohmann::json::parse(top.body, nullptr, false);
    if (top.status != 200 || !page.is_object() || page["results"].size() != 100)
      throw WrongAnswer("the top 100 answered " + std::to_string(top.status) + " without 100 records");
    for (size_t i = 1; i < 100; ++i)
      if (page["results"][i]["Score"] > page["results"][i - 1]["Score"]) throw WrongAnswer("the top 100 out of order");
    t = Clock::now();
    const HttpAnswer rank = Http(wire_, "GET", "/1/classes/TAScore/" + id + "/rank?by=Score", token_, "");
    ms.push_back(MsSince(t));
    const auto r = nlohmann::json::parse(rank.body, nullptr, false);
    if (rank.status != 200 || !r.is_object() || r.value("rank", 0) < 1)
      throw WrongAnswer("a rank answered " + std::to_string(rank.status) + " " + rank.body);
    return 3;
  }
  int64_t Rank() {
    const HttpAnswer rank = Http(wire_, "GET", "/1/classes/TAScore/" + id + "/rank?by=Score", token_, "");
    return rank.status == 200 ? nlohmann::json::parse(rank.body).value("rank", int64_t{0}) : 0;
  }
  std::string id;

 private:
  Wire wire_;
  std::string token_;
};

class RedisClient : public Client {
 public:
  RedisClient(int port, int index) : wire_(port), member_("p" + std::to_string(index)) {}
  void Begin() override {
    Command(wire_, {"INCR", "installations"});
    Command(wire_, {"ZADD", "TAScore", "1", member_});
  }
  int Round(int64_t score, std::vector<double>& ms) override {
    auto t = Clock::now();
    Command(wire_, {"ZADD", "TAScore", std::to_string(score), member_});
    last = score;
    ms.push_back(MsSince(t));
    t = Clock::now();
    const RespReply top = Command(wire_, {"ZREVRANGE", "TAScore", "0", "99", "WITHSCORES"});
    ms.push_back(MsSince(t));
    if (top.items.size() != 200) throw WrongAnswer("ZREVRANGE answered without 100 records");
    for (size_t i = 3; i < 200; i += 2)
      if (std::stoll(top.items[i].text) > std::stoll(top.items[i - 2].text)) throw WrongAnswer("ZREVRANGE out of order");
    t = Clock::now();
    const RespReply rank = Command(wire_, {"ZREVRANK", "TAScore", member_});
    ms.push_back(MsSince(t));
    if (rank.kind != ':') throw WrongAnswer("ZREVRANK answered no place");
    return 3;
  }
  int64_t Score() { return std::stoll(Command(wire_, {"ZSCORE", "TAScore", member_}).text); }

 private:
  Wire wire_;
  std::string member_;
};

struct Outcome {
  double opsPerSecond = 0, p50 = 0, p99 = 0;
  long operations = 0;
  int failures = 0;     // requests refused or unanswered
  int wrong = 0;        // answers that were not what was asked
  int unserved = 0;     // clients that made no whole round
  std::string firstFailure;
};

// Every client in a thread of its own, all starting together, each making rounds until the
// run's end; a client whose request fails stops there (counted).
Outcome Run(std::vector<std::unique_ptr<Client>>& clients) {
  std::vector<std::vector<double>> ms(clients.size());
  std::vector<long> ops(clients.size(), 0);
  std::vector<std::string> failed(clients.size());
  std::vector<char> wrong(clients.size(), 0);
  for (size_t i = 0; i < clients.size(); ++i) clients[i]->Begin();
  const Clock::time_point start = Clock::now(), end = start + gRun;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < clients.size(); ++i)
    threads.emplace_back([&, i] {
      std::mt19937 random(static_cast<unsigned>(i) + 1);
      try {
        // Scores like the board's, now and then one into the top 100.
        while (Clock::now() < end) ops[i] += clients[i]->Round(static_cast<int64_t>(random() % 1000), ms[i]);
      } catch (const WrongAnswer& e) {
        failed[i] = e.what();
        wrong[i] = 1;
      } catch (const std::exception& e) {
        failed[i] = e.what();
      }
    });
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Outcome o;
  std::vector<double> all;
  for (size_t i = 0; i < clients.size(); ++i) {
    all.insert(all.end(), ms[i].begin(), ms[i].end());
    o.operations += ops[i];
    o.wrong += wrong[i];
    if (!failed[i].empty()) {
      ++o.failures;
      if (o.firstFailure.empty()) o.firstFailure = failed[i];
    }
    if (ops[i] == 0) ++o.unserved;
  }
  std::sort(all.begin(), all.end());
  o.opsPerSecond = static_cast<double>(o.operations) / seconds;
  if (!all.empty()) {
    o.p50 = all[all.size() / 2];
    o.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return o;
}

// The store on a fresh SQLite file synced as `sync` says, its board filled straight in the
// file; after the run every client's rank is held against a count in the database.
Outcome Store(const std::string& sync, const std::filesystem::path& dir) {
  const std::string file = (dir / ("mix-" + sync + ".sqlite")).string();
  const std::vector<std::string> args{"--db", file, "--rate", "0", "--unverified", "--sqlite-sync", sync,
                                      "--settings", (dir / "none.json").string()};
  sky::test::CloudProcess server;
  server.Start(args);
  sky::cloud::SqliteConnection direct(file);
  direct.Exec("WITH RECURSIVE s(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM s WHERE i < " +
                  std::to_string(gBoard) +
                  ") INSERT INTO \"cls_TAScore\" (\"rid\", \"objectId\", \"owner\", \"createdAt\", \"updatedAt\", "
                  "\"f_Score\", \"f_Name\") SELECT i, 'r' || i, 0, i, i, (i * 31) % 997, 'player' FROM s",
              {});
  server.Stop();
  server.Start(args);  // it counts the scores of the rows written behind its back
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < gClients; ++i) clients.push_back(std::make_unique<StoreClient>(server.Port()));
  Outcome o = Run(clients);
  for (auto& c : clients) {
    auto& client = static_cast<StoreClient&>(*c);
    const auto row = direct.Exec("SELECT \"f_Score\", \"updatedAt\", \"rid\" FROM \"cls_TAScore\" WHERE \"objectId\" = ?", {client.id});
    if (row.empty() || std::stoll(row[0][0]) != client.last)
      throw std::runtime_error("skyhop-cloud lost a client's last acknowledged save");
    const auto ahead = direct.Exec("SELECT COUNT(*) FROM \"cls_TAScore\" WHERE \"f_Score\" > ? OR (\"f_Score\" = ? AND "
                                   "(\"updatedAt\" < ? OR (\"updatedAt\" = ? AND \"rid\" < ?)))",
                                   {client.last, client.last, std::stoll(row[0][1]), std::stoll(row[0][1]), std::stoll(row[0][2])});
    if (client.Rank() != std::stoll(ahead[0][0]) + 1)
      throw std::runtime_error("skyhop-cloud ranks a client " + std::to_string(client.Rank()) + ", the database " +
                               std::to_string(std::stoll(ahead[0][0]) + 1));
  }
  server.Stop();
  return o;
}

// Redis with its log synced as `appendfsync` says, its board filled first.
Outcome Redis(const std::string& appendfsync, const std::filesystem::path& dir) {
  sky::test::RedisProcess redis({}, "127.0.0.1", 0,
                                {"--appendonly", "yes", "--appendfsync", appendfsync, "--dir", dir.string(),
                                 "--appendfilename", "mix-" + appendfsync + ".aof", "--logfile",
                                 (dir / ("redis-" + appendfsync + ".log")).string()});
  if (!redis.Available()) throw std::runtime_error(redis.Why());
  const int port = std::stoi(redis.Address().substr(redis.Address().rfind(':') + 1));
  {
    Wire fill(port);
    for (int64_t i = 1; i <= gBoard;) {
      std::vector<std::string> args{"ZADD", "TAScore"};
      for (int k = 0; k < 1000 && i <= gBoard; ++k, ++i) {
        args.push_back(std::to_string((i * 31) % 997));
        args.push_back("r" + std::to_string(i));
      }
      Command(fill, args);
    }
  }
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < gClients; ++i) clients.push_back(std::make_unique<RedisClient>(port, i));
  Outcome o = Run(clients);
  for (auto& c : clients)
    if (static_cast<RedisClient&>(*c).Score() != c->last) throw std::runtime_error("Redis lost a client's last save");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  if (smoke) {
    gClients = 4;
    gRun = std::chrono::milliseconds(1500);
    gBoard = 2000;
  }
  std::printf("cloud_mix_bench: %d clients, each a save, the top 100 and its rank in a loop for %.1f s, on a board "
              "of %lld; skyhop-cloud on SQLite beside Redis synced alike\n",
              gClients, std::chrono::duration<double>(gRun).count(), static_cast<long long>(gBoard));
  std::fflush(stdout);
  struct Pair {
    const char* sync;
    const char* appendfsync;
    Outcome store, redis;
  };
  std::vector<Pair> pairs{{"full", "always", {}, {}}, {"normal", "everysec", {}, {}}};
  sky::test::TempDir dir("mixbench");
  bool wrong = false;
  try {
    for (Pair& p : pairs) {
      // Redis first, then the store: the two runs of a pair follow each other.
      p.redis = Redis(p.appendfsync, dir.Path());
      p.store = Store(p.sync, dir.Path());
      for (const auto& [name, o] : {std::pair<std::string, const Outcome*>{std::string("SQLite ") + p.sync, &p.store},
                                    {std::string("Redis ") + p.appendfsync, &p.redis}}) {
        std::printf("  %-16s %9.0f operations/s, p50 %6.2f ms, p99 %7.2f ms, %ld operations, %d failed, %d unserved%s%s\n",
                    name.c_str(), o->opsPerSecond, o->p50, o->p99, o->operations, o->failures, o->unserved,
                    o->firstFailure.empty() ? "" : ": ", o->firstFailure.c_str());
        // A wrong answer fails any run; one refused or unanswered request fails the short form
        // (the full one reports it against its goal).
        if (o->wrong || (smoke && (o->failures || o->unserved))) wrong = true;
      }
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloud_mix_bench: %s\n", e.what());
    return 1;
  }
  std::printf("\ngoal: skyhop-cloud at least %.1fx Redis's operations per second at the same durability, every "
              "client served\n", kGoal);
  for (const Pair& p : pairs) {
    const double ratio = p.store.opsPerSecond / p.redis.opsPerSecond;
    const bool met = ratio >= kGoal && p.store.failures == 0 && p.store.unserved == 0;
    std::printf("SQLite %-6s vs Redis %-8s %.2fx (%.0f / %.0f operations/s): %s\n", p.sync, p.appendfsync, ratio,
                p.store.opsPerSecond, p.redis.opsPerSecond, met ? "met" : "not met");
  }
  return wrong ? 1 : 0;
}
