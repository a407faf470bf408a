// skyhop-rooms: the room server on ENet. Prints where it listens, a line per connection and room
// event, and a line of figures every ten seconds; stops cleanly on SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <CLI/CLI.hpp>

#include "platform/base/data_dir.h"
#include "platform/base/settings.h"
#include "platform/net/room_address.h"
#include "servers/rooms/enet_room_host.h"
#include "servers/rooms/redis_room_directory.h"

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
  std::string redis;
  std::string advertise;
  app.add_option("--host", host, "address to listen on (default: every address)");
  app.add_option("--port", port,
                 "UDP port; 0 picks a free one (default: the port of rooms.address)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--settings", settingsFile,
                 "settings file (default: settings.json or $SKYHOP_SETTINGS)");
  app.add_option("--figures-every", figuresEvery, "seconds between lines of figures")
      ->check(CLI::PositiveNumber);
  app.add_option("--redis", redis,
                 "HOST:PORT of the Redis that holds the room directory shared by several servers "
                 "(default: the setting rooms.redis; without either, this server's own in memory)");
  app.add_option("--advertise", advertise,
                 "HOST:PORT where clients reach this server, told to clients of the other "
                 "servers (default: the setting rooms.advertise, else --host and the port; "
                 "needed with --redis when --host is every address)");
  CLI11_PARSE(app, argc, argv);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    const Settings settings =
        Settings::Load(settingsFile.empty() ? Settings::DefaultFile(DataDir::Find().Root())
                                            : std::filesystem::path(settingsFile));
    const RoomLimits limits = RoomLimits::FromSettings(settings);
    if (port < 0) port = RoomAddress::FromSettings(settings).port;

    if (redis.empty())
      if (const std::string* fromSettings = settings.Find("rooms.redis")) redis = *fromSettings;
    if (advertise.empty())
      if (const std::string* fromSettings = settings.Find("rooms.advertise"))
        advertise = *fromSettings;

    // The directory lives as long as the host that uses it, and says goodbye after it stops.
    std::unique_ptr<RedisRoomDirectory> directory;
    if (!redis.empty()) {
      const RoomAddress where = RoomAddress::Parse(redis);
      if (advertise.empty() && (host == "0.0.0.0" || host == "::"))
        throw std::invalid_argument(
            "--advertise HOST:PORT is needed with --redis when listening on every address");
      if (!advertise.empty()) RoomAddress::Parse(advertise);  // checked before a client hears it
      directory = std::make_unique<RedisRoomDirectory>(where.host, where.port, Line);
    }
    auto server = std::make_unique<EnetRoomHost>(limits, Line, directory.get());
    std::string error;
    if (!server->Listen(host, static_cast<uint16_t>(port), &error)) {
      std::fprintf(stderr, "skyhop-rooms: %s\n", error.c_str());
      return 1;
    }
    if (directory)
      directory->Register(advertise.empty() ? host + ":" + std::to_string(server->Port())
                                            : advertise);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    Line("skyhop-rooms listening on " + host + ":" + std::to_string(server->Port()) +
         " (udp), application " + limits.appId + ", protocol " + limits.protocolVersion +
         (directory ? ", room directory on Redis at " + redis + " as " + directory->ServerId()
                    : ", rooms of its own"));

    using Clock = std::chrono::steady_clock;
    auto lastFigures = Clock::now();
    uint64_t lastMessages = 0;
    while (!stopRequested) {
      server->Service(10);
      const double since = std::chrono::duration<double>(Clock::now() - lastFigures).count();
      if (since < figuresEvery) continue;
      const RoomLogic::Figures f = server->Logic().GetFigures();
      char text[200];
      std::snprintf(text, sizeof text,
                    "figures: rooms %zu, peers %zu, messages/s %.1f, dropped %llu, refused %llu",
                    f.rooms, f.peers, static_cast<double>(f.messages - lastMessages) / since,
                    static_cast<unsigned long long>(f.dropped),
                    static_cast<unsigned long long>(server->Refused()));
      Line(text);
      lastMessages = f.messages;
      lastFigures = Clock::now();
    }
    server.reset();
    directory.reset();
    Line("skyhop-rooms stopped");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-rooms: %s\n", e.what());
    return 1;
  }
}
