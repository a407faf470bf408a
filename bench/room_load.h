#pragma once
// The battle's load on room servers, shared by the room benches: pairs of bare ENet clients,
// each pair in a room of its own, each client streaming 60 values a second and sending a remote
// call a second, which its partner answers; the relay round trip of the calls is measured. The
// two clients of a pair may enter through different servers of one directory and follow the
// redirect to the room, as the game does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/server_process.h"
#include "protocol/room_codec.h"

namespace sky::bench {

using Clock = std::chrono::steady_clock;
using sky::RoomMessage;

// Enough client threads that the clients keep up and the servers are what is measured
// (at least 12, and one for every 100 rooms past that, up to 40). More threads of fewer clients
// each cost the machine more (at 1,875 rooms on three servers, 25 rooms a thread took the clients
// 374 % of a core and the servers 299 %; 100 a thread, 280 % and 270 %).
constexpr int kLeastClientThreads = 12;
constexpr int kMostClientThreads = 40;
constexpr int kRoomsPerClientThread = 100;
// A device reads its socket once a frame; the clients read theirs every millisecond, woken by a
// timer rather than by the socket. On loopback a datagram for a socket a thread waits on wakes
// that thread inside the sender's own send call, so with clients waiting on their sockets the
// servers' sends paid for waking them (18 % of one busy server's time, a third of each of three
// servers'), which on a real network the device's kernel pays.
constexpr auto kClientPoll = std::chrono::milliseconds(1);
constexpr double kStreamRate = 60.0;
constexpr double kCallRate = 1.0;
constexpr double kSetupSeconds = 30.0;
constexpr double kDrainSeconds = 10.0;  // at most, for the last answers after the load

inline double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}
inline double Now() { return Seconds(Clock::now()); }

inline std::map<int, std::string>& LoadSettingsPaths() {
  static std::map<int, std::string> paths;
  return paths;
}
// The room server's settings for a load: every client of the bench comes from one address.
// `sendTickMs`: the server's send tick (0 sends after every pass; negative: the default).
inline std::string LoadSettingsFile(int sendTickMs = -1) {
  std::map<int, std::string>& paths = LoadSettingsPaths();
  if (auto it = paths.find(sendTickMs); it != paths.end()) return it->second;
  char name[] = "/tmp/skyhop-room-load-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot write the settings for the load");
  close(fd);
  std::ofstream file(name);
  file << R"({"rooms": {"maxPeersPerAddress": "4095")";
  if (sendTickMs >= 0) file << R"(, "sendTickMs": ")" << sendTickMs << '"';
  file << "}}";
  return paths[sendTickMs] = name;
}
inline void RemoveLoadSettingsFiles() {
  for (const auto& [tick, path] : LoadSettingsPaths()) std::remove(path.c_str());
}

// A child process whose first line of output names its port.
struct Server {
  pid_t pid = -1;
  uint16_t port = 0;
  FILE* out = nullptr;
  // How many peers it closed (its " closed: " lines).
  std::shared_ptr<std::atomic<int>> closed = std::make_shared<std::atomic<int>>(0);
  // And how many rooms it made (its "room ... created" lines).
  std::shared_ptr<std::atomic<int>> created = std::make_shared<std::atomic<int>>(0);

  static Server Start(const std::vector<std::string>& args) {
    const sky::test::SpawnedServer child = sky::test::SpawnServer(args);
    Server s;
    s.pid = child.pid;
    s.out = fdopen(child.output, "r");
    char line[512];
    if (!fgets(line, sizeof line, s.out)) throw std::runtime_error("the server said nothing");
    const char* at = std::strstr(line, "listening on 127.0.0.1:");
    if (!at) throw std::runtime_error(std::string("unexpected first line: ") + line);
    s.port = static_cast<uint16_t>(std::atoi(at + std::strlen("listening on 127.0.0.1:")));
    // Keep reading its output so that it never blocks on a full pipe.
    std::thread([f = s.out, closed = s.closed, created = s.created] {
      char l[512];
      while (fgets(l, sizeof l, f)) {
        if (std::strstr(l, " closed: ")) ++*closed;
        if (std::strstr(l, "\" created")) ++*created;
      }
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
inline int RunEchoServer() {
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
  bool welcomed = false;  // said hello and has not asked for its room yet
  int64_t object = 0;
  double nextStream = 0;
  double nextCall = 0;
  int callsSent = 0;
  std::map<int, double> waiting;  // call number -> time sent
  int answers = 0;
  int redirects = 0;
};

struct Results {
  std::vector<double> trips;  // seconds
  long long sent = 0;
  long long answered = 0;
  long long streamsReceived = 0;
  long long redirects = 0;
};

inline void Send(ENetPeer* peer, const RoomMessage& m) {
  const bool stream = std::holds_alternative<sky::StreamMsg>(m);
  const std::vector<uint8_t> bytes = sky::EncodeRoomMessage(m);
  ENetPacket* p =
      enet_packet_create(bytes.data(), bytes.size(), stream ? 0 : ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer, stream ? 1 : 0, p) != 0) enet_packet_destroy(p);
}

// How the two clients of a pair choose among several servers.
enum class Entry {
  TwoServers,  // pair p enters through servers p and p + 1 (of the list, round), so that one
               // of the two is sent on to the other's server
  OneServer,   // both through server p: servers that share no directory
};

// One client thread: its own ENet host with `pairs` pairs of clients.
inline void RunClients(const std::vector<uint16_t>& ports, bool rooms, Entry entry, int firstPair,
                       int pairs, std::atomic<int>& readyCount,
                       const std::atomic<double>& loadStart, const std::atomic<double>& loadEnd,
                       Results& out) {
  // Room for a second peer per client, for the one that follows a redirect.
  ENetHost* host = enet_host_create(nullptr, static_cast<size_t>(pairs) * 4, 2, 0, 0);
  auto connect = [&](Client& c, uint16_t port) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    c.peer = enet_host_connect(host, &address, 2, 0);
    if (!c.peer) throw std::runtime_error("no free ENet peer for a client");
    c.peer->data = &c;
  };
  std::vector<Client> clients(static_cast<size_t>(pairs) * 2);
  for (size_t i = 0; i < clients.size(); ++i) {
    Client& c = clients[i];
    c.pair = firstPair + static_cast<int>(i / 2);
    c.first = i % 2 == 0;
    const bool second = !c.first && entry == Entry::TwoServers;
    const size_t server = (static_cast<size_t>(c.pair) + (second ? 1 : 0)) % ports.size();
    connect(c, ports[server]);
  }
  // The first of a pair makes the room where it entered and the second asks once it is there,
  // as a friend joins a keyword battle: the rooms are spread over the servers as evenly as the
  // devices that make them, not by which of two requests reached the directory first.
  auto partner = [&](const Client& c) -> Client& {
    return clients[static_cast<size_t>(&c - clients.data()) ^ 1];
  };
  auto ask = [&](Client& c) {
    c.welcomed = false;
    Send(c.peer, sky::JoinOrCreateMsg{"b" + std::to_string(c.pair), {2, false, true}});
  };
  auto handle = [&](Client& c, const RoomMessage& m) {
    if (auto* redirect = std::get_if<sky::RedirectMsg>(&m)) {
      const size_t colon = redirect->address.rfind(':');
      c.peer->data = nullptr;
      enet_peer_disconnect_later(c.peer, 0);
      ++c.redirects;
      connect(c, static_cast<uint16_t>(std::atoi(redirect->address.c_str() + colon + 1)));
    } else if (std::holds_alternative<sky::WelcomeMsg>(m)) {
      c.welcomed = true;
      if (c.first || partner(c).ready) ask(c);
    } else if (auto* joined = std::get_if<sky::JoinedMsg>(&m)) {
      c.object = joined->actor * sky::kObjectIdsPerActor + 1;
      Send(c.peer, sky::InstantiateMsg{c.object, "Player", 0, 0});
      if (c.first && partner(c).welcomed) ask(partner(c));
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
    std::this_thread::sleep_for(kClientPoll);
    int got = enet_host_service(host, &e, 0);
    while (got > 0) {
      if (!e.peer->data) {  // a connection left for a redirect
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        got = enet_host_check_events(host, &e);
        continue;
      }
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
    out.redirects += c.redirects;
  }
  for (Client& c : clients) enet_peer_disconnect_now(c.peer, 0);
  enet_host_flush(host);
  enet_host_destroy(host);
}

struct Figures {
  double median = 0, p99 = 0, cpu = 0;  // cpu: the servers' CPU time per second, added up
  long long lost = 0, sent = 0, streams = 0, redirects = 0;
  int closed = 0;
  std::vector<int> created;  // rooms made, server by server
  int ready = 0, clients = 0;  // clients in their rooms at the start of the load, of all
  double setupSeconds = 0;     // from the first connect until every client was in its room
  // The load ran as set up: every client in its room, and round trips measured.
  bool SetUp() const { return ready == clients && sent > 0; }
};

inline Figures Measure(const std::vector<const Server*>& servers, bool rooms, int roomCount,
                       double seconds, Entry entry = Entry::TwoServers) {
  std::vector<uint16_t> ports;
  for (const Server* s : servers) ports.push_back(s->port);
  auto cpu = [&] {
    double total = 0;
    for (const Server* s : servers) total += s->CpuSeconds();
    return total;
  };
  const int threadCount = std::clamp(roomCount / kRoomsPerClientThread, kLeastClientThreads,
                                     kMostClientThreads);
  const int perThread = (roomCount + threadCount - 1) / threadCount;
  std::atomic<int> ready{0};
  std::atomic<double> loadStart{0}, loadEnd{0};
  std::vector<Results> results(static_cast<size_t>(threadCount));
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    const int first = t * perThread;
    const int pairs = std::min(perThread, roomCount - first);
    if (pairs <= 0) break;
    threads.emplace_back(RunClients, std::cref(ports), rooms, entry, first, pairs,
                         std::ref(ready), std::cref(loadStart), std::cref(loadEnd),
                         std::ref(results[static_cast<size_t>(t)]));
  }
  const double setupStart = Now();
  const double setupEnd = setupStart + kSetupSeconds;
  while (ready < roomCount * 2 && Now() < setupEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const int readyAtStart = ready.load();
  const double setupSeconds = Now() - setupStart;
  const double start = Now() + 0.5;
  const double cpuBefore = cpu();
  loadEnd = start + seconds;
  loadStart = start;
  std::this_thread::sleep_until(Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(start + seconds))));
  const double cpuAfter = cpu();
  for (auto& th : threads) th.join();
  Figures f;
  f.ready = readyAtStart;
  f.setupSeconds = setupSeconds;
  f.clients = roomCount * 2;
  std::vector<double> trips;
  for (const Results& r : results) {
    trips.insert(trips.end(), r.trips.begin(), r.trips.end());
    f.sent += r.sent;
    f.lost += r.sent - r.answered;
    f.streams += r.streamsReceived;
    f.redirects += r.redirects;
  }
  std::sort(trips.begin(), trips.end());
  if (!trips.empty()) {
    f.median = trips[trips.size() / 2];
    f.p99 = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
  }
  f.cpu = (cpuAfter - cpuBefore) / seconds;
  for (const Server* s : servers) {
    f.closed += s->closed->load();
    f.created.push_back(s->created->load());
  }
  return f;
}

}  // namespace sky::bench
