// The room server under the battle's load: 1,000 rooms of two clients on loopback, each client
// streaming 60 values a second and sending a remote call a second, which its partner answers.
// The same clients then run against a raw ENet echo server of the same shape (each packet goes
// to the partner as it came, no rooms and no checks). Prints the relay round trip (median,
// p99), the server's CPU and the reliable messages lost, and each as a ratio against the echo.
// A bounded load program: ./rooms_bench [--rooms N] [--seconds S] (other arguments ignored);
// without --rooms it runs 1,000 rooms and then 250.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "protocol/room_codec.h"

namespace {

using Clock = std::chrono::steady_clock;
using sky::RoomMessage;

// Enough client threads that the clients keep up and the servers are what is measured.
constexpr int kClientThreads = 12;
constexpr double kStreamRate = 60.0;
constexpr double kCallRate = 1.0;
constexpr double kSetupSeconds = 30.0;
constexpr double kDrainSeconds = 10.0;  // at most, for the last answers after the load

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}
double Now() { return Seconds(Clock::now()); }

// A child process whose first line of output names its port.
struct Server {
  pid_t pid = -1;
  uint16_t port = 0;
  FILE* out = nullptr;
  // How many peers it closed (its " closed: " lines).
  std::shared_ptr<std::atomic<int>> closed = std::make_shared<std::atomic<int>>(0);

  static Server Start(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    Server s;
    s.pid = fork();
    if (s.pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<std::string> a = args;
      std::vector<char*> argv;
      for (auto& x : a) argv.push_back(x.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    s.out = fdopen(fds[0], "r");
    char line[512];
    if (!fgets(line, sizeof line, s.out)) throw std::runtime_error("the server said nothing");
    const char* at = std::strstr(line, "127.0.0.1:");
    if (!at) throw std::runtime_error(std::string("unexpected first line: ") + line);
    s.port = static_cast<uint16_t>(std::atoi(at + 10));
    // Keep reading its output so that it never blocks on a full pipe.
    std::thread([f = s.out, closed = s.closed] {
      char l[512];
      while (fgets(l, sizeof l, f))
        if (std::strstr(l, " closed: ")) ++*closed;
    }).detach();
    return s;
  }
  // CPU seconds used so far (user and system).
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i) {
      rest >> field;
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  void Stop() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// The raw echo: the first message of a peer names its pair; everything after goes to the
// partner unread, on the channel it came on.
int RunEchoServer() {
  enet_initialize();
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* host = enet_host_create(&address, 4095, 2, 0, 0);
  if (!host) return 1;
  std::printf("echo listening on 127.0.0.1:%u\n", host->address.port);
  std::fflush(stdout);
  std::map<std::string, std::vector<ENetPeer*>> pairs;
  std::map<ENetPeer*, ENetPeer*> partner;
  signal(SIGTERM, [](int) { _exit(0); });
  ENetEvent e;
  for (;;) {
    int got = enet_host_service(host, &e, 10);
    while (got > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        auto it = partner.find(e.peer);
        if (it == partner.end()) {
          const sky::DecodeResult r = sky::DecodeRoomMessage(e.packet->data, e.packet->dataLength);
          if (auto* m = std::get_if<RoomMessage>(&r))
            if (auto* hello = std::get_if<sky::HelloMsg>(m)) {
              auto& pair = pairs[hello->version];
              pair.push_back(e.peer);
              if (pair.size() == 2) {
                partner[pair[0]] = pair[1];
                partner[pair[1]] = pair[0];
              }
            }
          enet_packet_destroy(e.packet);
        } else if (it->second) {
          enet_peer_send(it->second, e.channelID, e.packet);  // the packet goes on as it came
        } else {
          enet_packet_destroy(e.packet);
        }
      }
      got = enet_host_check_events(host, &e);
    }
  }
}

struct Client {
  ENetPeer* peer = nullptr;
  int pair = 0;
  bool first = false;  // side 0 of its pair
  bool ready = false;
  int64_t object = 0;
  double nextStream = 0;
  double nextCall = 0;
  int callsSent = 0;
  std::map<int, double> waiting;  // call number -> time sent
  int answers = 0;
};

struct Results {
  std::vector<double> trips;  // seconds
  long long sent = 0;
  long long answered = 0;
  long long streamsReceived = 0;
};

void Send(ENetPeer* peer, const RoomMessage& m) {
  const bool stream = std::holds_alternative<sky::StreamMsg>(m);
  const std::vector<uint8_t> bytes = sky::EncodeRoomMessage(m);
  ENetPacket* p =
      enet_packet_create(bytes.data(), bytes.size(), stream ? 0 : ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer, stream ? 1 : 0, p) != 0) enet_packet_destroy(p);
}

// One client thread: its own ENet host with `pairs` pairs of clients.
void RunClients(uint16_t port, bool rooms, int firstPair, int pairs, std::atomic<int>& readyCount,
                const std::atomic<double>& loadStart, const std::atomic<double>& loadEnd,
                Results& out) {
  ENetHost* host = enet_host_create(nullptr, static_cast<size_t>(pairs) * 2, 2, 0, 0);
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = port;
  std::vector<Client> clients(static_cast<size_t>(pairs) * 2);
  for (size_t i = 0; i < clients.size(); ++i) {
    Client& c = clients[i];
    c.pair = firstPair + static_cast<int>(i / 2);
    c.first = i % 2 == 0;
    c.peer = enet_host_connect(host, &address, 2, 0);
    c.peer->data = &c;
  }
  auto handle = [&](Client& c, const RoomMessage& m) {
    if (std::holds_alternative<sky::WelcomeMsg>(m)) {
      Send(c.peer, sky::JoinOrCreateMsg{"b" + std::to_string(c.pair), {2, false, true}});
    } else if (auto* joined = std::get_if<sky::JoinedMsg>(&m)) {
      c.object = joined->actor * sky::kObjectIdsPerActor + 1;
      Send(c.peer, sky::InstantiateMsg{c.object, "Player", 0, 0});
      if (!c.ready) {
        c.ready = true;
        ++readyCount;
      }
    } else if (std::holds_alternative<sky::StreamMsg>(m)) {
      if (Now() < loadEnd) ++out.streamsReceived;
    } else {
      // A call: "q<n>" asks the partner to answer with "a<n>".
      const std::string* method = nullptr;
      if (auto* called = std::get_if<sky::CalledMsg>(&m)) method = &called->method;
      if (auto* call = std::get_if<sky::CallMsg>(&m)) method = &call->method;
      if (!method || method->size() < 2) return;
      const int n = std::atoi(method->c_str() + 1);
      if ((*method)[0] == 'q') {
        Send(c.peer, sky::CallMsg{c.object, "a" + std::to_string(n)});
      } else if (auto it = c.waiting.find(n); it != c.waiting.end()) {
        if (it->second >= loadStart) out.trips.push_back(Now() - it->second);
        c.waiting.erase(it);
        ++c.answers;
      }
    }
  };
  ENetEvent e;
  const double setupEnd = Now() + kSetupSeconds;
  auto outstanding = [&] {
    for (const Client& c : clients)
      if (!c.waiting.empty()) return true;
    return false;
  };
  auto running = [&] {
    if (loadEnd == 0) return Now() < setupEnd;
    return Now() < loadEnd || (Now() < loadEnd + kDrainSeconds && outstanding());
  };
  while (running()) {
    const double now = Now();
    if (loadStart > 0 && now >= loadStart && now < loadEnd) {
      for (Client& c : clients) {
        if (!c.ready) continue;
        if (c.nextStream == 0) {
          // Spread the clients over the period, as real devices are.
          const double offset =
              static_cast<double>(&c - clients.data()) / static_cast<double>(clients.size());
          c.nextStream = loadStart + offset / kStreamRate;
          c.nextCall = loadStart + offset / kCallRate;
        }
        if (c.nextStream <= now) {
          // A late value is not made up for, as the game's stream writer does not either.
          Send(c.peer, sky::StreamMsg{c.object, {static_cast<float>(c.pair), 1.085f}});
          c.nextStream = std::max(c.nextStream + 1.0 / kStreamRate, now);
        }
        if (c.nextCall <= now) {
          c.waiting[++c.callsSent] = now;
          Send(c.peer, sky::CallMsg{c.object, "q" + std::to_string(c.callsSent)});
          c.nextCall = std::max(c.nextCall + 1.0 / kCallRate, now);
        }
      }
    }
    int got = enet_host_service(host, &e, 1);
    while (got > 0) {
      Client& c = *static_cast<Client*>(e.peer->data);
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        if (rooms) {
          Send(c.peer, sky::HelloMsg{"skyhop", "1"});
        } else {
          Send(c.peer, sky::HelloMsg{"pair", std::to_string(c.pair)});
          c.object = 1;
          c.ready = true;
          ++readyCount;
        }
      } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        const sky::DecodeResult r = sky::DecodeRoomMessage(e.packet->data, e.packet->dataLength);
        enet_packet_destroy(e.packet);
        if (auto* m = std::get_if<RoomMessage>(&r)) handle(c, *m);
      }
      got = enet_host_check_events(host, &e);
    }
  }
  for (Client& c : clients) {
    out.sent += c.callsSent;
    out.answered += c.answers;
  }
  for (Client& c : clients) enet_peer_disconnect_now(c.peer, 0);
  enet_host_flush(host);
  enet_host_destroy(host);
}

struct Figures {
  double median = 0, p99 = 0, cpu = 0;
  long long lost = 0, sent = 0, streams = 0;
  int closed = 0;
};

Figures Measure(const Server& server, bool rooms, int roomCount, double seconds) {
  const int perThread = (roomCount + kClientThreads - 1) / kClientThreads;
  std::atomic<int> ready{0};
  std::atomic<double> loadStart{0}, loadEnd{0};
  std::vector<Results> results(kClientThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kClientThreads; ++t) {
    const int first = t * perThread;
    const int pairs = std::min(perThread, roomCount - first);
    if (pairs <= 0) break;
    threads.emplace_back(RunClients, server.port, rooms, first, pairs, std::ref(ready),
                         std::cref(loadStart), std::cref(loadEnd),
                         std::ref(results[static_cast<size_t>(t)]));
  }
  const double setupEnd = Now() + kSetupSeconds;
  while (ready < roomCount * 2 && Now() < setupEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ready < roomCount * 2)
    std::fprintf(stderr, "only %d of %d clients were ready\n", ready.load(), roomCount * 2);
  const double start = Now() + 0.5;
  const double cpuBefore = server.CpuSeconds();
  loadEnd = start + seconds;
  loadStart = start;
  std::this_thread::sleep_until(Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(start + seconds))));
  const double cpuAfter = server.CpuSeconds();
  for (auto& th : threads) th.join();
  Figures f;
  std::vector<double> trips;
  for (const Results& r : results) {
    trips.insert(trips.end(), r.trips.begin(), r.trips.end());
    f.sent += r.sent;
    f.lost += r.sent - r.answered;
    f.streams += r.streamsReceived;
  }
  std::sort(trips.begin(), trips.end());
  if (!trips.empty()) {
    f.median = trips[trips.size() / 2];
    f.p99 = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
  }
  f.cpu = (cpuAfter - cpuBefore) / seconds;
  f.closed = server.closed->load();
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf(
      "%-14s round trip median %7.3f ms, p99 %8.3f ms; server CPU %5.1f %%; calls %lld, lost "
      "%lld; streams received %lld; peers closed by the server %d\n",
      name, f.median * 1e3, f.p99 * 1e3, f.cpu * 100, f.sent, f.lost, f.streams, f.closed);
}

// One shape: the echo baseline first, then the room server, each in a process of its own.
bool RunShape(int roomCount, double seconds) {
  std::printf("== %d rooms x 2 clients, %.0f streams/s and %.0f call/s each, %.0f s per server\n",
              roomCount, kStreamRate, kCallRate, seconds);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  Server echo = Server::Start({self, "--raw-echo-server"});
  const Figures raw = Measure(echo, false, roomCount, seconds);
  echo.Stop();
  Server rooms = Server::Start({SKYHOP_ROOMS, "--host", "127.0.0.1", "--port", "0"});
  const Figures relay = Measure(rooms, true, roomCount, seconds);
  rooms.Stop();
  Print("skyhop-rooms", relay);
  Print("raw echo", raw);
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf(
      "ratios (rooms / raw echo): round trip median %.2f (goal <= 1.10), p99 %.2f, server CPU "
      "%.2f\n",
      ratio(relay.median, raw.median), ratio(relay.p99, raw.p99), ratio(relay.cpu, raw.cpu));
  std::printf("reliable messages lost: rooms %lld, raw echo %lld (must be 0)\n", relay.lost,
              raw.lost);
  // A server that uses all of a core is saturated: its round trips measure its queue.
  if (raw.cpu > 0.9 || relay.cpu > 0.9)
    std::printf("note: a server used more than 90%% of a core; this shape saturates it here\n");
  return relay.lost == 0;
}

}  // namespace

// The full load of 1,000 rooms, then a quarter of it, which a single ENet host keeps up with.
int main(int argc, char** argv) {
  std::vector<int> shapes{1000, 250};
  double seconds = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--raw-echo-server") return RunEchoServer();
    if (a == "--rooms" && i + 1 < argc)
      shapes = {std::max(1, std::atoi(argv[++i]))};
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::clamp(std::atof(argv[++i]), 1.0, 120.0);
  }
  enet_initialize();
  bool ok = true;
  for (int rooms : shapes) ok = RunShape(rooms, seconds) && ok;
  return ok ? 0 : 1;
}
