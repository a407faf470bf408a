// skyhop-rooms: the room server on ENet. Prints where it listens, a line per connection and room
// event, and a line of figures every ten seconds; stops cleanly on SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <CLI/CLI.hpp>

#include "platform/base/data_dir.h"
#include "platform/base/settings.h"
#include "servers/rooms/enet_room_host.h"
#include "platform/net/room_address.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

void Line(const std::string& text) {
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  std::printf("%s %s\n", stamp, text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sky;
  CLI::App app{"skyhop-rooms: the room server"};
  std::string host = "0.0.0.0";
  int port = -1;
  std::string settingsFile;
  double figuresEvery = 10.0;
  app.add_option("--host", host, "address to listen on (default: every address)");
  app.add_option("--port", port,
                 "UDP port; 0 picks a free one (default: the port of rooms.address)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--settings", settingsFile,
                 "settings file (default: settings.json or $SKYHOP_SETTINGS)");
  app.add_option("--figures-every", figuresEvery, "seconds between lines of figures")
      ->check(CLI::PositiveNumber);
  CLI11_PARSE(app, argc, argv);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    const Settings settings =
        Settings::Load(settingsFile.empty() ? Settings::DefaultFile(DataDir::Find().Root())
                                            : std::filesystem::path(settingsFile));
    const RoomLimits limits = RoomLimits::FromSettings(settings);
    if (port < 0) port = RoomAddress::FromSettings(settings).port;

    EnetRoomHost server(limits, Line);
    std::string error;
    if (!server.Listen(host, static_cast<uint16_t>(port), &error)) {
      std::fprintf(stderr, "skyhop-rooms: %s\n", error.c_str());
      return 1;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    Line("skyhop-rooms listening on " + host + ":" + std::to_string(server.Port()) +
         " (udp), application " + limits.appId + ", protocol " + limits.protocolVersion);

    using Clock = std::chrono::steady_clock;
    auto lastFigures = Clock::now();
    uint64_t lastMessages = 0;
    while (!stopRequested) {
      server.Service(10);
      const double since = std::chrono::duration<double>(Clock::now() - lastFigures).count();
      if (since < figuresEvery) continue;
      const RoomLogic::Figures f = server.Logic().GetFigures();
      char text[160];
      std::snprintf(text, sizeof text,
                    "figures: rooms %zu, peers %zu, messages/s %.1f, dropped %llu", f.rooms,
                    f.peers, static_cast<double>(f.messages - lastMessages) / since,
                    static_cast<unsigned long long>(f.dropped));
      Line(text);
      lastMessages = f.messages;
      lastFigures = Clock::now();
    }
    Line("skyhop-rooms stopped");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-rooms: %s\n", e.what());
    return 1;
  }
}
