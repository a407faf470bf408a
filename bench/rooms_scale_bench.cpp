// Room servers that scale out on one Redis directory: how many battle rooms one skyhop-rooms
// holds with the relay round trip's p99 under 50 ms, and how many three hold behind the
// directory, each pair entering through two different servers (so that one of the two follows a
// redirect); the matchmaking pairs per second through Redis; and the directory's own scripts
// per second against Redis's plain SET on the same server. Bounded: a few seconds per level.
// ./rooms_scale_bench [--seconds S] [--three N [--apart]] [--per-core [--rooms N]] [--tick MS]
// [--smoke] (other arguments ignored; --three tries only that many rooms on three servers, and
// with --apart on three that share no directory too; --per-core runs
// only one server's rooms per core, sending at once and on the send tick (--tick, default 8
// ms) side by side, at every level or only at N rooms; --smoke is the tests' short form,
// which checks that every pair meets across the servers and no call is lost, not how fast)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>

#include "harness/free_port.h"
#include "room_load.h"
#include "servers/rooms/redis_room_directory.h"

namespace {

using namespace sky::bench;

constexpr double kP99GoalSeconds = 0.050;
constexpr double kScaleGoal = 2.5;
constexpr int kPerCoreGoal = 1500;    // two-player rooms per core of the server
constexpr double kMostSeconds = 600;  // the whole bench; levels past it are not run
constexpr int kTickMs = 8;            // the send tick compared with sending at once
const std::vector<int> kLevels{250, 500, 750, 1000, 1250, 1500, 1750, 2000};

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

// Commands Redis has run (those inside scripts counted one by one), and the scripts themselves.
struct RedisCounts {
  long long commands = -1;
  long long scripts = 0;
};
RedisCounts Counts(int port) {
  const std::string info =
      Shell("redis-cli -p " + std::to_string(port) + " info all 2>/dev/null");
  RedisCounts c;
  if (size_t at = info.find("total_commands_processed:"); at != std::string::npos)
    c.commands = std::atoll(info.c_str() + at + 25);
  if (size_t at = info.find("cmdstat_eval:calls="); at != std::string::npos)
    c.scripts = std::atoll(info.c_str() + at + 19);
  return c;
}

struct Redis {
  pid_t pid = -1;
  int port = 0;
  bool Start() {
    port = sky::test::FreePort();
    pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl("/usr/bin/redis-server", "redis-server", "--bind", "127.0.0.1", "--port",
            std::to_string(port).c_str(), "--save", "", "--appendonly", "no", "--loglevel",
            "warning", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
      if (Counts(port).commands >= 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ~Redis() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

std::vector<Server> StartServers(int count, const Redis* redis, int sendTickMs = -1) {
  std::vector<Server> servers;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> args{SKYHOP_ROOMS,  "--host",     "127.0.0.1",
                                  "--port",      "0",          "--settings",
                                  LoadSettingsFile(sendTickMs)};
    if (redis) {
      args.push_back("--redis");
      args.push_back("127.0.0.1:" + std::to_string(redis->port));
    }
    servers.push_back(Server::Start(args));
  }
  return servers;
}

bool Passes(const Figures& f) { return f.SetUp() && f.lost == 0 && f.p99 < kP99GoalSeconds; }

void PrintLevel(int servers, int rooms, const Figures& f, const char* label = "") {
  std::string made;
  if (f.created.size() > 1)
    for (size_t i = 0; i < f.created.size(); ++i)
      made += (i ? "/" : ", made ") + std::to_string(f.created[i]);
  std::printf(
      "  %s%d server%s, %5d rooms: p99 %7.2f ms, median %6.2f ms, servers' CPU %5.1f %%, lost "
      "%lld, in rooms %d/%d, redirects %lld%s, set-up %.1f s -> %s\n",
      label, servers, servers == 1 ? " " : "s", rooms, f.p99 * 1e3, f.median * 1e3, f.cpu * 100,
      f.lost, f.ready, f.clients, f.redirects, made.c_str(), f.setupSeconds,
      Passes(f) ? "holds" : "does not hold");
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Capacity {
  int rooms = 0;
  Figures at;          // the figures of the largest level held
  double PerCore() const { return at.cpu > 0 ? rooms / at.cpu : 0.0; }
  Figures failed;      // and of the first level not held
  int failedRooms = 0;
  bool failedAny = false;
};

// `rooms` on `count` fresh servers. A level that fails is tried once more: other work on the
// machine can spoil one run.
Figures TryLevel(int count, const Redis* redis, int rooms, double seconds, Entry entry,
                 int sendTickMs, const char* label) {
  Figures f;
  for (int attempt = 0; attempt < 2 && !Passes(f); ++attempt) {
    std::vector<Server> servers = StartServers(count, redis, sendTickMs);
    std::vector<const Server*> list;
    for (const Server& s : servers) list.push_back(&s);
    f = Measure(list, true, rooms, seconds, entry);
    for (Server& s : servers) s.Stop();
    PrintLevel(count, rooms, f, label);
  }
  return f;
}

// The largest of `levels` that `count` servers hold, trying them in order until one fails.
Capacity Search(int count, const Redis* redis, const std::vector<int>& levels, double seconds,
                double deadline, Entry entry = Entry::TwoServers) {
  Capacity c;
  for (int rooms : levels) {
    if (Now() > deadline) {
      std::printf("  (the bench's time is up: %d rooms and more not run)\n", rooms);
      break;
    }
    const Figures f = TryLevel(count, redis, rooms, seconds, entry, -1, redis ? "" : "apart: ");
    if (!Passes(f)) {
      c.failed = f;
      c.failedRooms = rooms;
      c.failedAny = true;
      break;
    }
    c.rooms = rooms;
    c.at = f;
  }
  return c;
}

// One server sending after every pass (the default, and what it did before the send tick) and one
// on the tick, level by level in turns so that both see the machine equally busy. Returns the
// capacity sending at once, which the three servers run with.
Capacity PerCore(const std::vector<int>& levels, double seconds, double deadline, int tickMs) {
  struct Sweep {
    int tickMs;
    const char* label;
    Capacity capacity;
    bool done = false;
  };
  char tickLabel[32];
  std::snprintf(tickLabel, sizeof tickLabel, "%d ms tick:%s", tickMs, tickMs < 10 ? "    " : "   ");
  Sweep sweeps[] = {{0, "send at once: ", {}}, {tickMs, tickLabel, {}}};
  std::printf("one server, rooms held at 60 Hz streams with relay p99 under %.0f ms (%.0f s a "
              "level), sending at once and on a %d ms tick side by side; load average %s:\n",
              kP99GoalSeconds * 1e3, seconds, tickMs, LoadAverage().c_str());
  for (int rooms : levels) {
    if (Now() > deadline) {
      std::printf("  (the bench's time is up: %d rooms and more not run)\n", rooms);
      break;
    }
    for (Sweep& sweep : sweeps) {
      if (sweep.done) continue;
      const Figures f =
          TryLevel(1, nullptr, rooms, seconds, Entry::TwoServers, sweep.tickMs, sweep.label);
      if (Passes(f)) {
        sweep.capacity.rooms = rooms;
        sweep.capacity.at = f;
      } else {
        sweep.capacity.failed = f;
        sweep.capacity.failedRooms = rooms;
        sweep.capacity.failedAny = sweep.done = true;
      }
    }
    if (sweeps[0].done && sweeps[1].done) break;
  }
  for (const Sweep& sweep : sweeps) {
    const Capacity& c = sweep.capacity;
    std::printf("%s%d rooms held%s, server CPU %.0f %% of a core there: %.0f rooms per core, "
                "p99 %.2f ms\n",
                sweep.label, c.rooms, c.failedAny ? "" : " (every level)", c.at.cpu * 100,
                c.PerCore(), c.at.p99 * 1e3);
  }
  const Capacity& before = sweeps[0].capacity;
  const Capacity& after = sweeps[1].capacity;
  std::printf("rooms per core, tick / at once: %.2f; load average %s\n",
              before.PerCore() > 0 ? after.PerCore() / before.PerCore() : 0.0,
              LoadAverage().c_str());
  const bool tickBetter = after.PerCore() > before.PerCore();
  const double best = std::max(after.PerCore(), before.PerCore());
  std::printf("goal: at least %d two-player rooms per core at p99 under %.0f ms: %s (best %.0f, "
              "%s)\n",
              kPerCoreGoal, kP99GoalSeconds * 1e3, best >= kPerCoreGoal ? "met" : "not met", best,
              tickBetter ? "on the tick" : "sending at once");
  if (!after.failedAny && after.rooms == kLevels.back())
    std::printf("note: the tick held every level up to %d rooms, near the 2,047 two-player rooms "
                "one ENet host can serve; its rooms per core are read off its CPU there\n",
                after.rooms);
  return before;
}

// Halves the gap between the largest level one server held and the first it did not, twice, so
// that the three servers' levels are multiples of what one holds to within a quarter of a step,
// rather than of the level a step below it.
void Refine(Capacity& one, double seconds, double deadline) {
  for (int i = 0; i < 2 && one.failedAny && one.rooms > 0 && Now() < deadline; ++i) {
    const int middle = (one.rooms + one.failedRooms) / 2;
    const Figures f = TryLevel(1, nullptr, middle, seconds, Entry::TwoServers, 0, "send at once: ");
    if (Passes(f)) {
      one.rooms = middle;
      one.at = f;
    } else {
      one.failedRooms = middle;
      one.failed = f;
    }
  }
}

// The directory's scripts, pipelined from one room server's directory, as fast as Redis answers.
void DirectoryThroughput(const Redis& redis) {
  sky::RedisRoomDirectory directory("127.0.0.1", static_cast<uint16_t>(redis.port));
  directory.Register("127.0.0.1:1");
  constexpr int kClaims = 50000;
  int answered = 0;
  const double start = Now();
  for (int i = 0; i < kClaims; ++i)
    directory.Claim("t" + std::to_string(i), [&](const sky::RoomDirectory::Answer&) { ++answered; });
  while (answered < kClaims && Now() < start + 30) directory.Poll(Now() - start);
  const double claims = answered / (Now() - start);
  answered = 0;
  const double findStart = Now();
  for (int i = 0; i < kClaims; ++i)
    directory.FindWaiting([&](const sky::RoomDirectory::Answer&) { ++answered; });
  while (answered < kClaims && Now() < findStart + 30) directory.Poll(Now() - start);
  const double finds = answered / (Now() - findStart);
  for (int i = 0; i < kClaims; ++i) directory.Release("t" + std::to_string(i));
  // Its quiet form still draws progress with carriage returns: the last line is the figure.
  std::string plain = Shell("redis-benchmark -p " + std::to_string(redis.port) +
                            " -q -n 200000 -P 16 -t set 2>/dev/null");
  if (size_t at = plain.rfind('\r'); at != std::string::npos) plain = plain.substr(at + 1);
  while (!plain.empty() && (plain.front() == ' ')) plain.erase(plain.begin());
  std::printf("directory on Redis: claim %.0f/s, find waiting %.0f/s (pipelined scripts, one "
              "connection); Redis plain SET, pipelined: %s",
              claims, finds, plain.empty() ? "redis-benchmark not found\n" : plain.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  int threeOnly = 0;
  bool apartToo = false;
  bool smoke = false;
  bool perCoreOnly = false;
  int tickMs = kTickMs;
  int onlyRooms = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--smoke") smoke = true;
    if (std::string(argv[i]) == "--per-core") perCoreOnly = true;
    if (std::string(argv[i]) == "--seconds" && i + 1 < argc)
      seconds = std::clamp(std::atof(argv[++i]), 1.0, 60.0);
    else if (std::string(argv[i]) == "--rooms" && i + 1 < argc)
      onlyRooms = std::clamp(std::atoi(argv[++i]), 1, 2000);
    else if (std::string(argv[i]) == "--tick" && i + 1 < argc)
      tickMs = std::clamp(std::atoi(argv[++i]), 1, 100);
    else if (std::string(argv[i]) == "--three" && i + 1 < argc)
      threeOnly = std::clamp(std::atoi(argv[++i]), 1, 6000);
    else if (std::string(argv[i]) == "--apart")
      apartToo = true;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);
  enet_initialize();
  const double deadline = Now() + kMostSeconds;
  Redis redis;
  if (!redis.Start()) {
    std::printf("FAILED: redis-server did not start (Debian's package redis-server)\n");
    return 1;
  }
  if (smoke) {
    std::vector<Server> servers = StartServers(3, &redis);
    std::vector<const Server*> list;
    for (const Server& s : servers) list.push_back(&s);
    const Figures f = Measure(list, true, 30, 2);
    for (Server& s : servers) s.Stop();
    PrintLevel(3, 30, f);
    const bool ok = f.SetUp() && f.lost == 0 && f.redirects == 30 && f.streams > 0;
    std::printf("%s\n", ok ? "smoke: every pair met across servers, no call lost"
                            : "FAILED: smoke: pairs did not meet, or calls were lost");
    // The per-core comparison's other side: one server on the send tick.
    std::vector<Server> ticking = StartServers(1, nullptr, kTickMs);
    const Figures t = Measure({&ticking[0]}, true, 30, 2);
    ticking[0].Stop();
    PrintLevel(1, 30, t, "send tick: ");
    const bool tickOk = t.SetUp() && t.lost == 0 && t.streams > 0;
    std::printf("%s\n", tickOk ? "smoke: on the send tick every call was answered, streams came"
                                : "FAILED: smoke: on the send tick calls were lost or no stream came");
    RemoveLoadSettingsFiles();
    return ok && tickOk ? 0 : 1;
  }
  if (threeOnly) {
    Search(3, &redis, {threeOnly}, seconds, deadline);
    if (apartToo) Search(3, nullptr, {threeOnly}, seconds, deadline, Entry::OneServer);
    return 0;
  }
  if (perCoreOnly) {
    PerCore(onlyRooms ? std::vector<int>{onlyRooms} : kLevels, seconds, deadline, tickMs);
    RemoveLoadSettingsFiles();
    return 0;
  }
  DirectoryThroughput(redis);

  // Matchmaking through Redis: 1,000 pairs, each client entering through its own server.
  {
    constexpr int kPairs = 1000;
    std::vector<Server> servers = StartServers(3, &redis);
    std::vector<const Server*> list;
    for (const Server& s : servers) list.push_back(&s);
    const RedisCounts before = Counts(redis.port);
    const Figures f = Measure(list, true, kPairs, 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the servers take the leaves
    const RedisCounts after = Counts(redis.port);
    for (Server& s : servers) s.Stop();
    if (!f.SetUp()) {
      std::printf("FAILED: matchmaking: only %d of %d clients reached their rooms\n", f.ready,
                  f.clients);
      return 1;
    }
    std::printf("matchmaking through Redis: %d pairs on 3 servers in %.2f s = %.0f pairs/s "
                "(connect, hello, join-or-create, %lld redirects); per pair, from joining to "
                "leaving: %.1f directory scripts, %.1f Redis commands (the servers' beats and "
                "sweeps included)\n",
                kPairs, f.setupSeconds, kPairs / f.setupSeconds, f.redirects,
                static_cast<double>(after.scripts - before.scripts) / kPairs,
                static_cast<double>(after.commands - before.commands) / kPairs);
  }

  Capacity one = PerCore(kLevels, seconds, deadline, tickMs);
  if (one.rooms == 0) {
    std::printf("FAILED: one server held no level\n");
    return 1;
  }
  Refine(one, seconds, deadline);
  std::vector<int> levels;
  // Rounded up: a level held at 2.5 times one's rooms is a ratio of at least 2.5.
  for (double k : {1.5, 2.0, 2.25, 2.5, 2.75, 3.0})
    levels.push_back(static_cast<int>(std::ceil(one.rooms * k)));
  const Capacity three = Search(3, &redis, levels, seconds, deadline);
  // What this machine lets three servers hold side by side with nothing between them: their
  // clients and they share its cores, caches and loopback, as three machines would not.
  const Capacity apart = Search(3, nullptr, levels, seconds, deadline, Entry::OneServer);
  const double ratio = static_cast<double>(three.rooms) / one.rooms;
  std::printf("one server sending at once: %d rooms (%.0f rooms per core of its CPU), p99 %.2f ms\n", one.rooms,
              one.at.cpu > 0 ? one.rooms / one.at.cpu : 0.0, one.at.p99 * 1e3);
  std::printf("three servers on the directory (sending at once): %d rooms, p99 %.2f ms\n", three.rooms,
              three.at.p99 * 1e3);
  std::printf("three servers apart (no directory, each pair on one server): %d rooms, p99 %.2f ms\n",
              apart.rooms, apart.at.p99 * 1e3);
  const bool met = ratio >= kScaleGoal && three.rooms > 0 && three.at.p99 < kP99GoalSeconds;
  std::printf("ratio three / one: %.2f (goal >= %.1f with p99 under %.0f ms): %s\n", ratio,
              kScaleGoal, kP99GoalSeconds * 1e3, met ? "met" : "not met");
  std::printf("three apart / one: %.2f (3 on three machines; below it what sharing this machine "
              "costs); three on the directory / three apart: %.2f (what the directory costs)\n",
              static_cast<double>(apart.rooms) / one.rooms,
              apart.rooms > 0 ? static_cast<double>(three.rooms) / apart.rooms : 0.0);
  RemoveLoadSettingsFiles();
  return 0;
}
