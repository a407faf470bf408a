// A crowd of players on the data store server: 1,000 kept-alive players doing the game's mix
// for 20 s (register once, make their record, the top 100 and their own rank every 2 s, a save
// every 10 s: the game's 30 s scaled to fit the run), arriving over the first 5 s, each from a
// loopback address of its own, against skyhop-cloud on SQLite and on PostgreSQL (a board of
// 100,000 records, the rate limit on), and the same crowd speaking the equivalent sorted-set
// commands to Redis; then the same crowd on skyhop-cloud while 10,000 other connections sit
// idle or send a request a byte a second (and connect again whenever they are closed).
// Every server is started here on loopback; every run lasts 20 s.
#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "harness/cloud_process.h"
#include "harness/pg_cluster.h"
#include "servers/cloud/postgres_connection.h"
#include "servers/cloud/sqlite_connection.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPlayers = 1000;
constexpr int kAttackers = 10000;
constexpr auto kRun = 20s;
constexpr auto kMenuEvery = 2s;
constexpr auto kSaveEvery = 10s;
constexpr auto kTimeout = 5s;  // the game client's
constexpr int64_t kBoard = 100000;

// The thousand players stand at 127.0.10.1 ... 127.0.19.100, one to an address; the attack at
// 127.1.0.1 onwards, eight to an address (within the server's share per address).
std::string PlayerAddress(int i) { return "127.0." + std::to_string(10 + i / 1000 * 10 + i % 10) + "." + std::to_string(i / 10 % 100 + 1); }
std::string AttackAddress(int i) { return "127.1." + std::to_string(i / 8 / 250) + "." + std::to_string(i / 8 % 250 + 1); }

// What one exchange with the server needs: the bytes to send, and how to tell a whole reply.
struct Speech {
  virtual ~Speech() = default;
  virtual std::string Register() = 0;
  virtual std::string Create(int player) = 0;
  virtual std::string Top(int player) = 0;
  virtual std::string Rank(int player) = 0;
  virtual std::string Save(int player, int score) = 0;
  // The length of the whole reply at the buffer's start (0: not whole yet) and whether it is a success.
  virtual size_t Whole(const std::string& buffer, bool& ok) = 0;
  // What a registration or creation told this player (its token, its record).
  virtual void Learn(int player, const std::string& reply) = 0;
};

class HttpSpeech : public Speech {
 public:
  explicit HttpSpeech(int players) : tokens_(players), ids_(players) {}
  std::string Register() override { return Request("POST", "/1/installations", "", "{}"); }
  std::string Create(int p) override {
    return Request("POST", "/1/classes/TAScore", tokens_[p], R"({"Score":1,"Name":"player"})");
  }
  std::string Top(int p) override {
    return Request("GET", "/1/classes/TAScore?order=-Score&limit=100", tokens_[p], "");
  }
  std::string Rank(int p) override { return Request("GET", "/1/classes/TAScore/" + ids_[p] + "/rank?by=Score", tokens_[p], ""); }
  std::string Save(int p, int score) override {
    return Request("PUT", "/1/classes/TAScore/" + ids_[p], tokens_[p], "{\"Score\":" + std::to_string(score) + "}");
  }
  size_t Whole(const std::string& b, bool& ok) override {
    const size_t head = b.find("\r\n\r\n");
    if (head == std::string::npos) return 0;
    const size_t at = b.find("Content-Length: ");
    const size_t length = at == std::string::npos || at > head ? 0 : std::stoul(b.substr(at + 16));
    if (b.size() < head + 4 + length) return 0;
    ok = b.size() > 12 && b[9] == '2';
    return head + 4 + length;
  }
  void Learn(int p, const std::string& reply) override {
    const auto body = nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    if (!body.is_object()) return;
    if (body.contains("token")) tokens_[p] = body["token"];
    if (body.contains("objectId")) ids_[p] = body["objectId"];
  }

 private:
  static std::string Request(const std::string& method, const std::string& target, const std::string& token,
                             const std::string& body) {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: cloud\r\nX-Skyhop-Application-Key: " + sky::test::kTestKey + "\r\n";
    if (!token.empty()) r += "X-Skyhop-Installation-Token: " + token + "\r\n";
    if (!body.empty()) r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
  }
  std::vector<std::string> tokens_, ids_;
};

class RedisSpeech : public Speech {
 public:
  std::string Register() override { return Command({"INCR", "installations"}); }
  std::string Create(int p) override { return Command({"ZADD", "TAScore", "1", "p" + std::to_string(p)}); }
  std::string Top(int) override { return Command({"ZREVRANGE", "TAScore", "0", "99", "WITHSCORES"}); }
  std::string Rank(int p) override { return Command({"ZREVRANK", "TAScore", "p" + std::to_string(p)}); }
  std::string Save(int p, int score) override {
    return Command({"ZADD", "TAScore", std::to_string(score), "p" + std::to_string(p)});
  }
  size_t Whole(const std::string& b, bool& ok) override {
    ok = true;
    const size_t n = Parse(b, 0, ok);
    return n == std::string::npos ? 0 : n;
  }
  void Learn(int, const std::string&) override {}

 private:
  static std::string Command(const std::vector<std::string>& args) {
    std::string out = "*" + std::to_string(args.size()) + "\r\n";
    for (const std::string& a : args) out += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
    return out;
  }
  // The end of the reply starting at `at`, or npos while it is not whole.
  static size_t Parse(const std::string& b, size_t at, bool& ok) {
    const size_t line = b.find("\r\n", at);
    if (line == std::string::npos) return std::string::npos;
    const char kind = b[at];
    if (kind == '-') ok = false;
    if (kind == '+' || kind == '-' || kind == ':') return line + 2;
    const long n = std::stol(b.substr(at + 1, line - at - 1));
    if (kind == '$') {
      if (n < 0) return line + 2;
      return b.size() >= line + 2 + static_cast<size_t>(n) + 2 ? line + 2 + static_cast<size_t>(n) + 2 : std::string::npos;
    }
    size_t next = line + 2;
    for (long i = 0; i < n; ++i) {
      next = Parse(b, next, ok);
      if (next == std::string::npos) return next;
    }
    return next;
  }
};

struct Tally {
  std::mutex mutex;
  std::vector<double> ms, writes;  // every answer's time, and the writes' apart
  int failures = 0;
  void Add(double m, bool write) {
    std::lock_guard<std::mutex> lock(mutex);
    ms.push_back(m);
    if (write) writes.push_back(m);
  }
  void Fail() {
    std::lock_guard<std::mutex> lock(mutex);
    ++failures;
  }
};

tcp::endpoint Server(int port) { return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}; }

bool OpenFrom(tcp::socket& s, const std::string& from) {
  boost::system::error_code ec;
  s.open(tcp::v4(), ec);
  s.set_option(tcp::no_delay(true), ec);
  s.bind({asio::ip::make_address(from), 0}, ec);
  return !ec;
}

// One player: a connection of its own and one exchange at a time, on the clients' loop.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& loop, int index, int port, Speech& speech, Tally& tally, Clock::time_point start,
         Clock::time_point end)
      : strand_(asio::make_strand(loop)), socket_(strand_), timer_(strand_), index_(index), port_(port),
        speech_(speech), tally_(tally), end_(end) {
    std::mt19937 random(static_cast<unsigned>(index));
    // Players arrive over the first five seconds, and their menus and saves fall out of step.
    nextMenu_ = start + std::chrono::milliseconds(random() % 5000);
    nextSave_ = nextMenu_ + std::chrono::milliseconds(random() % 5000);
  }
  void Begin() { Wait(nextMenu_, [self = shared_from_this()] { self->Connect(); }); }

 private:
  template <class Then>
  void Wait(Clock::time_point at, Then then) {
    timer_.expires_at(at);
    timer_.async_wait([then](boost::system::error_code) { then(); });
  }
  void Connect() {
    socket_ = tcp::socket(strand_);
    if (!OpenFrom(socket_, PlayerAddress(index_))) return Unreached();
    auto self = shared_from_this();
    socket_.async_connect(Server(port_), [self](boost::system::error_code ec) {
      if (ec) return self->Unreached();
      if (!self->registered_) return self->Exchange(self->speech_.Register(), true, [self](bool ok, const std::string& r) {
        if (!ok) return self->Failed();
        self->speech_.Learn(self->index_, r);
        self->registered_ = true;
        self->Exchange(self->speech_.Create(self->index_), true, [self](bool ok, const std::string& r) {
          if (!ok) return self->Failed();
          self->speech_.Learn(self->index_, r);
          self->Next();
        });
      });
      self->Next();
    });
  }
  void Next() {
    const Clock::time_point at = std::min(nextMenu_, nextSave_);
    if (at >= end_) return;
    auto self = shared_from_this();
    Wait(at, [self] { self->Act(); });
  }
  void Act() {
    auto self = shared_from_this();
    if (nextSave_ <= nextMenu_) {
      nextSave_ += kSaveEvery;
      return Exchange(speech_.Save(index_, ++score_), true, [self](bool ok, const std::string&) { self->Then(ok); });
    }
    nextMenu_ += kMenuEvery;
    Exchange(speech_.Top(index_), false, [self](bool ok, const std::string&) {
      if (!ok) return self->Then(false);
      self->Exchange(self->speech_.Rank(self->index_), false, [self](bool ok, const std::string&) { self->Then(ok); });
    });
  }
  // A connection that could not be made is a failed request too.
  void Unreached() {
    tally_.Fail();
    Failed();
  }
  void Then(bool ok) {
    if (!ok) return Failed();
    Next();
  }
  // A failure counts, and the player connects again at its next turn (the turns it missed
  // are gone).
  void Failed() {
    boost::system::error_code ignored;
    socket_.close(ignored);
    buffer_.clear();
    const Clock::time_point now = Clock::now();
    while (nextMenu_ <= now) nextMenu_ += kMenuEvery;
    while (nextSave_ <= now) nextSave_ += kSaveEvery;
    const Clock::time_point at = std::min(nextMenu_, nextSave_);
    if (at >= end_) return;
    auto self = shared_from_this();
    Wait(at, [self] { self->Connect(); });
  }

  using Done = std::function<void(bool, const std::string&)>;
  void Exchange(std::string request, bool write, Done done) {
    out_ = std::move(request);
    writing_ = write;
    sent_ = Clock::now();
    auto self = shared_from_this();
    deadline_ = std::make_shared<asio::steady_timer>(strand_, kTimeout);
    deadline_->async_wait([self, d = deadline_](boost::system::error_code ec) {
      if (!ec) self->socket_.close(ec);  // no answer within the game's timeout
    });
    asio::async_write(socket_, asio::buffer(out_), [self, done](boost::system::error_code ec, size_t) {
      if (ec) return self->Answered(false, "", done);
      self->ReadReply(done);
    });
  }
  void ReadReply(Done done) {
    bool ok = false;
    if (const size_t n = speech_.Whole(buffer_, ok)) {
      const std::string reply = buffer_.substr(0, n);
      buffer_.erase(0, n);
      return Answered(ok, reply, done);
    }
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self, done](boost::system::error_code ec, size_t n) {
      if (ec) return self->Answered(false, "", done);
      self->buffer_.append(self->chunk_.data(), n);
      self->ReadReply(done);
    });
  }
  void Answered(bool ok, const std::string& reply, const Done& done) {
    deadline_->cancel();
    if (ok) tally_.Add(std::chrono::duration<double, std::milli>(Clock::now() - sent_).count(), writing_);
    else tally_.Fail();
    done(ok, reply);
  }

  // The player's deadline and its exchange never run at once on two of the clients' threads.
  asio::strand<asio::io_context::executor_type> strand_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::shared_ptr<asio::steady_timer> deadline_;
  int index_, port_;
  Speech& speech_;
  Tally& tally_;
  Clock::time_point end_, nextMenu_, nextSave_, sent_;
  bool registered_ = false;
  bool writing_ = false;
  int score_ = 1;
  std::string out_, buffer_;
  std::array<char, 65536> chunk_{};
};

// Connections that hold a place on the server and ask nothing of it: half never send, half
// send a request's first line and then a byte a second; each connects again once closed.
class Attacker : public std::enable_shared_from_this<Attacker> {
 public:
  Attacker(asio::io_context& loop, int index, int port, std::atomic<int>& open, const std::atomic<bool>& stop)
      : loop_(loop), socket_(loop), timer_(loop), index_(index), port_(port), open_(open), stop_(stop) {}
  void Connect() {
    if (stop_) return;
    socket_ = tcp::socket(loop_);
    if (!OpenFrom(socket_, AttackAddress(index_))) return Again();
    auto self = shared_from_this();
    socket_.async_connect(Server(port_), [self](boost::system::error_code ec) {
      if (ec) return self->Again();
      ++self->open_;
      self->connected_ = true;
      // Closed by the server (a deadline, or the address's share taken): connect again.
      self->socket_.async_read_some(asio::buffer(self->chunk_), [self](boost::system::error_code, size_t) {
        self->Again();
      });
      if (self->index_ % 2) self->Drip("GET /healthz HTTP/1.1\r\nX-Slow: ");
    });
  }

 private:
  void Drip(const std::string& bytes) {
    if (stop_ || !connected_) return;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(out_ = bytes), [self](boost::system::error_code ec, size_t) {
      if (ec) return;
      self->timer_.expires_after(1s);
      self->timer_.async_wait([self](boost::system::error_code ec) {
        if (!ec) self->Drip("a");
      });
    });
  }
  void Again() {
    if (connected_) --open_;
    connected_ = false;
    boost::system::error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
    if (stop_) return;
    timer_.expires_after(100ms);
    auto self = shared_from_this();
    timer_.async_wait([self](boost::system::error_code) { self->Connect(); });
  }

  asio::io_context& loop_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  int index_, port_;
  std::atomic<int>& open_;
  const std::atomic<bool>& stop_;
  bool connected_ = false;
  std::string out_;
  std::array<char, 256> chunk_{};
};

struct Outcome {
  std::string name;
  double p50 = 0, p99 = 0;
  double writesP99 = 0;  // registrations, creations and saves alone
  size_t answers = 0;
  int failures = 0;
  int attackOpen = 0;  // attack connections open at the end
};

void Print(const Outcome& o) {
  std::printf("  %-20s p50 %6.2f ms, p99 %6.2f ms (writes' %6.2f ms), %zu answers, %d failures, %d attack "
              "connections open\n",
              o.name.c_str(), o.p50, o.p99, o.writesP99, o.answers, o.failures, o.attackOpen);
  std::fflush(stdout);
}

Outcome Crowd(const std::string& name, int port, Speech& speech, bool attack) {
  asio::io_context clients, attackers;
  auto guard = asio::make_work_guard(attackers);
  std::atomic<bool> stop{false};
  std::atomic<int> open{0};
  std::vector<std::thread> attackThreads;
  if (attack) {
    for (int i = 0; i < kAttackers; ++i) std::make_shared<Attacker>(attackers, i, port, open, stop)->Connect();
    attackThreads.emplace_back([&] { attackers.run(); });  // one thread: an attacker's drip and its read share it
    // The players come once the attack holds its connections (or after 10 s of trying).
    for (int i = 0; i < 100 && open < kAttackers * 95 / 100; ++i) std::this_thread::sleep_for(100ms);
  }
  Tally tally;
  const Clock::time_point start = Clock::now(), end = start + kRun;
  for (int i = 0; i < kPlayers; ++i) std::make_shared<Player>(clients, i, port, speech, tally, start, end)->Begin();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { clients.run(); });
  for (std::thread& t : threads) t.join();
  Outcome o{name};
  o.attackOpen = open;
  stop = true;
  guard.reset();
  attackers.stop();
  for (std::thread& t : attackThreads) t.join();
  std::sort(tally.ms.begin(), tally.ms.end());
  std::sort(tally.writes.begin(), tally.writes.end());
  if (!tally.writes.empty()) o.writesP99 = tally.writes[std::min(tally.writes.size() - 1, tally.writes.size() * 99 / 100)];
  o.answers = tally.ms.size();
  o.failures = tally.failures;
  if (!tally.ms.empty()) {
    o.p50 = tally.ms[tally.ms.size() / 2];
    o.p99 = tally.ms[std::min(tally.ms.size() - 1, tally.ms.size() * 99 / 100)];
  }
  return o;
}

// skyhop-cloud over the database, its board filled straight in the database, then the crowd
// without and with the attack.
std::vector<Outcome> Cloud(const std::string& name, const std::string& database,
                           std::unique_ptr<sky::cloud::SqlConnection> direct, const std::filesystem::path& dir) {
  sky::test::CloudProcess server;
  const std::vector<std::string> args{"--db", database, "--settings", (dir / "none.json").string()};
  server.Start(args);
  direct->Exec("WITH RECURSIVE s(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM s WHERE i < " +
                   std::to_string(kBoard) +
                   ") INSERT INTO \"cls_TAScore\" (\"rid\", \"objectId\", \"owner\", \"createdAt\", \"updatedAt\", "
                   "\"f_Score\", \"f_Name\") SELECT i, 'r' || i, 0, i, i, (i * 31) % 997, 'player' FROM s",
               {});
  if (name == "PostgreSQL")
    direct->Exec("SELECT setval(pg_get_serial_sequence('\"cls_TAScore\"', 'rid'), " + std::to_string(kBoard) + ")", {});
  server.Stop();
  std::vector<Outcome> out;
  for (bool attack : {false, true}) {
    server.Start(args);
    HttpSpeech speech(kPlayers);
    out.push_back(Crowd(name + (attack ? " + attack" : ""), server.Port(), speech, attack));
    Print(out.back());
    server.Stop();
  }
  return out;
}

}  // namespace

int main() {
  // Each attack connection costs a descriptor here and one in the server.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  std::printf("cloud_crowd_bench: %d kept-alive players for %lld s (top 100 + own rank every %lld s, a save every "
              "%lld s) on a board of %lld; then beside %d idle or byte-a-second connections\n",
              kPlayers, static_cast<long long>(kRun.count()), static_cast<long long>(kMenuEvery.count()),
              static_cast<long long>(kSaveEvery.count()), static_cast<long long>(kBoard), kAttackers);
  std::fflush(stdout);
  if (files.rlim_cur < static_cast<rlim_t>(kAttackers + kPlayers + 1000)) {
    std::printf("  skipped: %llu file descriptors allowed, the attack needs %d\n",
                static_cast<unsigned long long>(files.rlim_cur), kAttackers + kPlayers + 1000);
    return 0;
  }
  sky::test::TempDir dir("crowdbench");
  std::vector<Outcome> results;
  try {
    const std::string file = (dir.Path() / "crowd.sqlite").string();
    for (Outcome& o : Cloud("SQLite", file, std::make_unique<sky::cloud::SqliteConnection>(file), dir.Path()))
      results.push_back(o);
    sky::test::PgCluster pg;
    if (pg.Available())
      for (Outcome& o : Cloud("PostgreSQL", pg.Address(), std::make_unique<sky::cloud::PostgresConnection>(pg.Address()), dir.Path()))
        results.push_back(o);
    else
      std::printf("  PostgreSQL: skipped (%s)\n", pg.Why().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloud_crowd_bench: %s\n", e.what());
    return 1;
  }
  // Redis with the same crowd: a server of its own, logging every write before it answers.
  const int redisPort = sky::test::FreePort();
  const pid_t redis = fork();
  if (redis == 0) {
    freopen("/dev/null", "w", stdout);
    const std::string port = std::to_string(redisPort);
    execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "", "--protected-mode", "no", "--appendonly",
           "yes", "--appendfsync", "always", "--dir", dir.Path().c_str(), "--maxclients", "20000", nullptr);
    _exit(127);
  }
  bool redisUp = false;
  for (int i = 0; i < 100 && !redisUp; ++i) {
    std::this_thread::sleep_for(50ms);
    asio::io_context probe;
    tcp::socket s(probe);
    boost::system::error_code ec;
    s.connect(Server(redisPort), ec);
    redisUp = !ec;
  }
  if (redisUp) {
    RedisSpeech speech;
    results.push_back(Crowd("Redis", redisPort, speech, false));
    Print(results.back());
  } else {
    std::printf("  Redis: skipped (redis-server could not be started)\n");
  }
  kill(redis, SIGKILL);
  waitpid(redis, nullptr, 0);

  std::printf("\n%-22s %10s %10s %12s %10s %9s %13s\n", "", "p50", "p99", "writes p99", "answers", "failures",
              "attack open");
  for (const Outcome& o : results)
    std::printf("%-22s %8.2fms %8.2fms %10.2fms %10zu %9d %13d\n", o.name.c_str(), o.p50, o.p99, o.writesP99, o.answers,
                o.failures, o.attackOpen);
  const Outcome* redisRun = redisUp ? &results.back() : nullptr;
  std::printf("\ngoals: 0 failures, p99 under 50 ms, p99 with the attack within 2x of without\n");
  for (size_t i = 0; i + 1 < results.size() && results[i].name != "Redis"; i += 2) {
    const Outcome &calm = results[i], &attacked = results[i + 1];
    const bool met = calm.failures == 0 && attacked.failures == 0 && calm.p99 < 50 && attacked.p99 < 50 &&
                     attacked.p99 <= 2 * calm.p99;
    std::printf("%-11s p99 %.2f ms, with the attack %.2f ms (%.2fx)%s: %s\n", calm.name.c_str(), calm.p99,
                attacked.p99, attacked.p99 / calm.p99,
                redisRun ? (", " + std::to_string(calm.p99 / redisRun->p99).substr(0, 4) + "x Redis's").c_str() : "",
                met ? "met" : "not met");
  }
  return 0;
}
