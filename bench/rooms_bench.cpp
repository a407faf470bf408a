// The room server under the battle's load: 1,000 rooms of two clients on loopback, each client
// streaming 60 values a second and sending a remote call a second, which its partner answers.
// The same clients then run against a raw ENet echo server of the same shape (each packet goes
// to the partner as it came, no rooms and no checks). Prints the relay round trip (median,
// p99), the server's CPU and the reliable messages lost, and each as a ratio against the echo.
// A bounded load program: ./rooms_bench [--rooms N] [--seconds S] (other arguments ignored);
// without --rooms it runs 1,000 rooms and then 250.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "room_load.h"

namespace {

using namespace sky::bench;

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
  const Figures raw = Measure({&echo}, false, roomCount, seconds);
  echo.Stop();
  Server rooms = Server::Start({SKYHOP_ROOMS, "--host", "127.0.0.1", "--port", "0", "--settings",
                                LoadSettingsFile()});
  const Figures relay = Measure({&rooms}, true, roomCount, seconds);
  rooms.Stop();
  // A load that was not set up measures nothing: say so, rather than print figures of it.
  for (const auto& [name, f] : {std::pair{"raw echo", raw}, std::pair{"skyhop-rooms", relay}})
    if (!f.SetUp()) {
      std::printf("FAILED: %s: only %d of %d clients were in their rooms, %lld calls sent\n",
                  name, f.ready, f.clients, f.sent);
      return false;
    }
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
