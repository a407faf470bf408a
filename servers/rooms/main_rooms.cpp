// skyhop-rooms: the room server on ENet. Logs a line per connection and room event and a line of
// figures every ten seconds, serves its figures and health on an HTTP port of its own when asked,
// reopens its log file on SIGHUP, and on SIGINT or SIGTERM closes its peers, leaves the shared
// directory and exits 0.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <atomic>

#include <CLI/CLI.hpp>

#include "platform/base/data_dir.h"
#include "platform/base/settings.h"
#include "platform/net/room_address.h"
#include "servers/common/metrics.h"
#include "servers/common/ops_http.h"
#include "servers/common/server_log.h"
#include "servers/rooms/enet_room_host.h"
#include "servers/rooms/redis_room_directory.h"
#include "servers/rooms/room_server_options.h"

namespace {

// Set by the signal handlers and acted on in the main loop. A handler may safely do little more
// than write such a flag, so reopening the log and closing the peers are left to the loop.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t reopenRequested = 0;
void RequestStop(int) { stopRequested = 1; }
void RequestReopen(int) { reopenRequested = 1; }

using Metrics = sky::ops::Metrics;

// The names here must match those used in Publish and in the observers set up in main, since the
// metrics are found by name.
void DeclareMetrics(Metrics& m) {
  using K = Metrics::Kind;
  m.Declare("skyhop_rooms_rooms", K::Gauge, "Rooms open on this server.");
  m.Declare("skyhop_rooms_peers", K::Gauge, "Peers connected to this server.");
  m.Declare("skyhop_rooms_messages_total", K::Counter,
            "Messages received and accepted, by channel (stream or reliable).");
  m.Declare("skyhop_rooms_dropped_total", K::Counter,
            "Messages dropped: calls and streams from a non-owner or on an unknown object, and "
            "objects made outside the maker's range, by kind.");
  m.Declare("skyhop_rooms_refused_total", K::Counter,
            "Peers turned away, by reason (per_address cap, or another version or application).");
  m.Declare("skyhop_rooms_service_seconds", K::Histogram,
            "Time spent handling one pass of traffic (receive, relay, send).");
  m.Declare("skyhop_rooms_directory_errors_total", K::Counter,
            "Batches of room directory commands that failed in Redis.");
  m.Declare("skyhop_rooms_directory_seconds", K::Histogram,
            "Time of one batch of room directory commands in Redis.");
}

// Counters follow the logic's totals, which only grow.
void Follow(Metrics& m, const std::string& name, uint64_t total, const Metrics::Labels& labels) {
  // The logic reports totals but a counter takes increments, so the difference is added: with the
  // counter at 40 and a total of 55, 15 is added. An equal or lower total adds nothing.
  const double now = static_cast<double>(total);
  const double before = m.Value(name, labels);
  if (now > before) m.Add(name, now - before, labels);
}

// Gauges are overwritten and counters go through Follow, so publishing the same figures twice
// changes nothing.
void Publish(Metrics& m, const sky::RoomLogic::Figures& f, uint64_t refusedPerAddress) {
  m.Set("skyhop_rooms_rooms", static_cast<double>(f.rooms));
  m.Set("skyhop_rooms_peers", static_cast<double>(f.peers));
  Follow(m, "skyhop_rooms_messages_total", f.streams, {{"channel", "stream"}});
  // The total includes the stream packets, so the reliable ones are the rest: 100 messages with 70
  // streams give 30.
  Follow(m, "skyhop_rooms_messages_total", f.messages - f.streams, {{"channel", "reliable"}});
  Follow(m, "skyhop_rooms_dropped_total", f.droppedStreams, {{"kind", "stream"}});
  Follow(m, "skyhop_rooms_dropped_total", f.droppedCalls, {{"kind", "call"}});
  Follow(m, "skyhop_rooms_dropped_total", f.droppedObjects, {{"kind", "object"}});
  Follow(m, "skyhop_rooms_refused_total", refusedPerAddress, {{"reason", "per_address"}});
  Follow(m, "skyhop_rooms_refused_total", f.refusedVersion, {{"reason", "version"}});
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sky;
  CLI::App app{"skyhop-rooms: the room server"};
  // Every option overrides the "rooms" setting of the same name (docs/rooms.md).
  std::string host, redis, advertise, metricsHost, logFormat, logFile, settingsFile, checkFile;
  int port = -1, metricsPort = -1;
  double figuresEvery = 0, stopSeconds = 0;
  app.add_option("--host", host, "address to listen on (default: rooms.host, else every address)");
  app.add_option("--port", port,
                 "UDP port; 0 picks a free one (default: rooms.port, else the port of "
                 "rooms.address)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--settings", settingsFile,
                 "settings file (default: settings.json or $SKYHOP_SETTINGS)");
  app.add_option("--check-config", checkFile,
                 "check a settings file, print ok or the bad setting, and exit");
  app.add_option("--figures-every", figuresEvery, "seconds between lines of figures")
      ->check(CLI::PositiveNumber);
  app.add_option("--redis", redis,
                 "HOST:PORT of the Redis that holds the room directory shared by several servers "
                 "(default: the setting rooms.redis; without either, this server's own in memory)");
  app.add_option("--advertise", advertise,
                 "HOST:PORT where clients reach this server, told to clients of the other "
                 "servers (default: the setting rooms.advertise, else --host and the port; "
                 "needed with --redis when --host is every address)");
  app.add_option("--metrics-port", metricsPort,
                 "HTTP port for /metrics, /healthz and /readyz; 0 picks a free one (default: "
                 "rooms.metricsPort, else none)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--metrics-host", metricsHost,
                 "address of the metrics port (default: rooms.metricsHost, else 127.0.0.1)");
  app.add_option("--log-format", logFormat, "text or json (default: rooms.logFormat, else text)")
      ->check(CLI::IsMember({"text", "json"}));
  app.add_option("--log-file", logFile,
                 "append the log to FILE, reopened on SIGHUP (default: rooms.logFile, else "
                 "standard output)");
  app.add_option("--stop-seconds", stopSeconds,
                 "longest wait for peers' goodbyes on a stop (default: rooms.stopSeconds, else 5)")
      ->check(CLI::NonNegativeNumber);
  // The macro returns from main by itself, with the parser's exit code, on a bad option or a
  // request for help.
  CLI11_PARSE(app, argc, argv);

  // Runs the file through the same parsers as a normal start and drops the results; what matters
  // is whether one throws. No socket or log is opened, and other options on the command line are
  // not merged in.
  if (!checkFile.empty()) {
    try {
      // A path that is missing or names a directory is rejected here, before the loader sees it.
      if (!std::filesystem::is_regular_file(checkFile))
        throw std::invalid_argument("no settings file " + checkFile);
      const Settings settings = Settings::Load(checkFile);
      RoomLimits::FromSettings(settings);
      RoomServerOptions::FromSettings(settings).Check();
      RoomAddress::FromSettings(settings);
      std::printf("ok\n");
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "skyhop-rooms: %s\n", e.what());
      return 1;
    }
  }

  // Line buffering also when standard output is a pipe or a file, where full buffering is the
  // usual default and lines would show up late.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // From the start, so that a stop or reload during start-up is handled, not fatal.
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGHUP, RequestReopen);
  try {
    const Settings settings =
        Settings::Load(settingsFile.empty() ? Settings::DefaultFile(DataDir::Find().Root())
                                            : std::filesystem::path(settingsFile));
    const RoomLimits limits = RoomLimits::FromSettings(settings);
    RoomServerOptions o = RoomServerOptions::FromSettings(settings);
    // The count tells an option that was given from one left out, whatever its value, so an
    // explicit --metrics-port 0 still overrides the settings.
    if (app.count("--host")) o.host = host;
    if (app.count("--port")) o.port = port;
    if (app.count("--redis")) o.redis = redis;
    if (app.count("--advertise")) o.advertise = advertise;
    if (app.count("--metrics-port")) o.metricsPort = metricsPort;
    if (app.count("--metrics-host")) o.metricsHost = metricsHost;
    if (app.count("--log-format")) o.logFormat = logFormat;
    if (app.count("--log-file")) o.logFile = logFile;
    if (app.count("--figures-every")) o.figuresEvery = figuresEvery;
    if (app.count("--stop-seconds")) o.stopSeconds = stopSeconds;
    // Checked after the merge, so that the combination of file and command line is what gets
    // judged.
    o.Check();
    // A port still below zero falls back to the one in the room address. 0 is left alone, since it
    // asks for a free port.
    if (o.port < 0) o.port = RoomAddress::FromSettings(settings).port;

    ops::ServerLog log("skyhop-rooms", ops::ServerLog::ParseFormat(o.logFormat), o.logFile);
    // Captures the log by reference and is handed to the directory and the server. The log is
    // declared before both, so it is destroyed after them and their last lines still have
    // somewhere to go.
    const auto line = [&log](const std::string& text) { log.Line(text); };
    ops::Metrics metrics;
    DeclareMetrics(metrics);

    // The directory lives as long as the host that uses it, and says goodbye after it stops.
    std::unique_ptr<RedisRoomDirectory> directory;
    if (!o.redis.empty()) {
      const RoomAddress where = RoomAddress::Parse(o.redis);
      // The constructor connects to Redis and throws when there is no answer, which ends the start
      // with exit code 1.
      directory = std::make_unique<RedisRoomDirectory>(where.host, where.port, line);
      // Called on the directory's worker thread, not on this one, so the metrics must outlive the
      // directory and bear use from several threads.
      directory->SetBatchObserver([&metrics](double seconds, bool ok) {
        metrics.Observe("skyhop_rooms_directory_seconds", seconds);
        if (!ok) metrics.Add("skyhop_rooms_directory_errors_total");
      });
    }
    // The host borrows the directory through a raw pointer, which is null when no Redis is
    // configured.
    auto server = std::make_unique<EnetRoomHost>(limits, line, directory.get());
    server->SetPassObserver(
        [&metrics](double seconds) { metrics.Observe("skyhop_rooms_service_seconds", seconds); });
    std::string error;
    if (!server->Listen(o.host, static_cast<uint16_t>(o.port), &error)) {
      std::fprintf(stderr, "skyhop-rooms: %s\n", error.c_str());
      return 1;
    }
    // Registering waits for Listen because the port may be known only then: with port 0, the
    // address told to other servers must carry the port that was picked. An advertised address is
    // used exactly as given.
    if (directory)
      directory->Register(o.advertise.empty() ? o.host + ":" + std::to_string(server->Port())
                                              : o.advertise);

    // Written by this thread and read by the readiness handler, which may run on another, hence
    // atomic.
    std::atomic<bool> stopping{false};
    std::unique_ptr<ops::OpsHttp> http;
    int boundMetrics = -1;
    // A negative port leaves the HTTP server out altogether. With 0 the port is picked at the
    // start, so the line below logs the value Start returned, not the setting.
    if (o.metricsPort >= 0) {
      http = std::make_unique<ops::OpsHttp>(ops::OpsHttp::Handlers{
          .metrics = [&metrics] { return metrics.Text(); },
          .notReady = [&]() -> std::string {
            // An empty string means ready. Stopping is tested first, so once it is set the handler
            // no longer touches the directory.
            if (stopping) return "stopping";
            if (directory && !directory->Reachable()) return "room directory in Redis unreachable";
            return "";
          }});
      boundMetrics = http->Start(o.metricsHost, o.metricsPort);
    }
    line("skyhop-rooms listening on " + o.host + ":" + std::to_string(server->Port()) +
         " (udp), application " + limits.appId + ", protocol " + limits.protocolVersion +
         (directory ? ", room directory on Redis at " + o.redis + " as " + directory->ServerId()
                    : ", rooms of its own") +
         (http ? ", metrics on http://" + o.metricsHost + ":" + std::to_string(boundMetrics)
               : ""));

    using Clock = std::chrono::steady_clock;
    auto lastFigures = Clock::now();
    uint64_t lastMessages = 0;
    auto lastPublished = Clock::now();
    // Each turn services traffic and then does whatever timed work is due. The wait in Service is
    // at most 10 ms, so a signal's flag is noticed soon even when no traffic comes.
    while (!stopRequested) {
      server->Service(10);
      // A busy server passes thousands of times a second; scrapers need far fewer updates.
      if (Clock::now() - lastPublished >= std::chrono::milliseconds(100)) {
        // The logic may be read directly because Service runs on this same thread.
        Publish(metrics, server->Logic().GetFigures(), server->Refused());
        lastPublished = Clock::now();
      }
      if (reopenRequested) {
        // Cleared before reopening, so that a signal arriving meanwhile causes another reopening
        // instead of being lost.
        reopenRequested = 0;
        try {
          log.Reopen();
          line("log reopened");
        } catch (const std::exception& e) {
          // A failed reopening does not end the server. The message goes to standard error because
          // the log itself may be unusable.
          std::fprintf(stderr, "skyhop-rooms: %s\n", e.what());
        }
      }
      const double since = std::chrono::duration<double>(Clock::now() - lastFigures).count();
      // Nothing below this line runs until the figures are due, so work needed on every turn
      // belongs above it.
      if (since < o.figuresEvery) continue;
      const RoomLogic::Figures f = server->Logic().GetFigures();
      char text[200];
      // The rate divides by the time that really passed, not by the configured interval: a total
      // going from 3800 to 5000 in 10 seconds prints 120.0. The other figures are current values
      // or running totals.
      std::snprintf(text, sizeof text,
                    "figures: rooms %zu, peers %zu, messages/s %.1f, dropped %llu, refused %llu",
                    f.rooms, f.peers, static_cast<double>(f.messages - lastMessages) / since,
                    static_cast<unsigned long long>(f.dropped),
                    static_cast<unsigned long long>(server->Refused()));
      line(text);
      // Both marks move together, so that the next rate covers exactly the span since this line.
      lastMessages = f.messages;
      lastFigures = Clock::now();
    }

    // Stopping: not ready any more, every peer told, new ones turned away, until the goodbyes
    // are acknowledged or the bound passes; then the directory forgets this server.
    stopping = true;
    // Taken before BeginStop, so that the line counts the peers present when the stop began.
    const size_t peers = server->Logic().GetFigures().peers;
    line("skyhop-rooms stopping: closing " + std::to_string(peers) + " peers");
    server->BeginStop("server stopping");
    const auto deadline = Clock::now() + std::chrono::duration<double>(o.stopSeconds);
    // The body runs before the test, so even with a bound of 0 seconds one pass gives the goodbyes
    // a chance to leave.
    do server->Service(10);
    while (server->Connections() > 0 && Clock::now() < deadline);
    if (server->Connections() > 0)
      line("skyhop-rooms: " + std::to_string(server->Connections()) +
           " peers did not answer the goodbye in time");
    // The host goes first because it holds a pointer to the directory. The directory's destructor
    // then queues the removal of this server and waits for its worker to finish. The HTTP server
    // is still up meanwhile and answers that it is stopping.
    server.reset();
    directory.reset();
    if (http) http->Stop();
    line("skyhop-rooms stopped");
    log.Flush();
    return 0;
  } catch (const std::exception& e) {
    // Bad settings and an unreachable Redis end up here as exceptions. The log was local to the
    // try block and is gone by now, so the reason goes to standard error.
    std::fprintf(stderr, "skyhop-rooms: %s\n", e.what());
    return 1;
  }
}
