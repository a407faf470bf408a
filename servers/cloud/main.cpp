// skyhop-cloud: the data store server for the leaderboards, in the foreground.
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/replay_verifier.h"
#include "servers/cloud/backup_command.h"
#include "servers/cloud/cloud_server.h"
#include "servers/cloud/setting_args.h"
#include "servers/common/server_log.h"
#include "platform/replay/build_id.h"
#include "platform/base/data_dir.h"
#include "platform/base/settings.h"
#include "platform/prefs/prefs.h"

namespace fs = std::filesystem;
using namespace sky;
using namespace sky::cloud;

// Options can come from the settings or the command line, so main finds the settings file first,
// puts arguments made from it ahead of the command line's, and lets CLI11 parse the joined list
// once. Then it builds log, verifier, service and server in that order; locals are destroyed in
// reverse, so each outlives those that use it.
int main(int argc, char** argv) {
  // Handled before the parser is built; shifting by one makes "backup" the command's argv[0].
  if (argc > 1 && std::string(argv[1]) == "backup") return BackupCommand(argc - 1, argv + 1);
  CLI::App app{"skyhop-cloud: the data store server of the leaderboards"};
  int port = 8765;
  std::string host = "127.0.0.1";
  std::string database;
  std::string appKey;
  std::string classes;
  std::string ads;
  std::string settingsFile;
  // -1 stands for not given: 0 is a real choice (no limit), so it cannot be the marker.
  double rate = -1;
  bool unverified = false;
  bool printBuildId = false;
  ServerLimits limits;
  // Seconds are held as doubles so that fractions such as 0.5 can be given; the parsed values go
  // back into limits as milliseconds.
  double idleSeconds = std::chrono::duration<double>(limits.idle).count();
  double requestSeconds = std::chrono::duration<double>(limits.request).count();
  app.add_option("--port", port, "port to listen on (0: a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--host", host, "address to listen on")->capture_default_str();
  app.add_option("--db", database, "SQLite file, or a postgresql:// address (default: cloud.sqlite in the data folder)");
  app.add_option("--app-key", appKey,
                 "the application key clients send (default: $SKYHOP_CLOUD_APP_KEY, else the settings' "
                 "cloud.applicationKey)");
  app.add_option("--classes", classes, "the classes and their fields (default: classes.json of the data folder)");
  app.add_option("--ads", ads, "the house ads and their units (default: ads.json of the data folder)");
  app.add_option("--settings", settingsFile, "the settings file (default: settings.json of the data folder)");
  app.add_option("--rate", rate, "requests per second allowed one caller (0: no limit)")->check(CLI::NonNegativeNumber);
  app.add_flag("--unverified", unverified, "rank posted scores as they come, without playing their replays");
  app.add_flag("--build-id", printBuildId,
               "print the build id of the runs this server verifies (its code and its data folder's scenes and "
               "assets) and stop");
  app.add_option("--per-address", limits.perAddress, "connections one client address may hold at once")
      ->capture_default_str()->check(CLI::Range(1, 1000000));
  app.add_option("--workers", limits.workers, "threads that run requests (each may hold a database connection)")
      ->capture_default_str()->check(CLI::Range(1, 1024));
  app.add_option("--idle-seconds", idleSeconds, "how long a kept-alive connection may wait for its next request")
      ->capture_default_str()->check(CLI::Range(0.1, 3600.0));
  app.add_option("--request-seconds", requestSeconds, "how long a request's headers and body may take to arrive")
      ->capture_default_str()->check(CLI::Range(0.1, 3600.0));
  app.add_flag("--proxy-protocol", limits.proxyProtocol,
               "each connection starts with a PROXY protocol line from the load balancer in front");
  std::string sqliteSync = "full";
  app.add_option("--sqlite-sync", sqliteSync,
                 "how far a SQLite commit goes before a save is answered: full (synced to disk) or normal "
                 "(survives a kill of the server, not always the machine's power)")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            // An empty string tells CLI11 the value is accepted; otherwise the returned text is
            // the error.
            if (ParseSqliteSync(value)) return {};
            return "the setting cloud.sqliteSync (--sqlite-sync) must be \"full\" or \"normal\", not \"" + value + "\"";
          },
          "full|normal"));
  std::string logFormat = "text";
  std::string logFile;
  std::string checkConfig;
  app.add_option("--log-format", logFormat, "text, or json: one JSON object per line")
      ->capture_default_str()->check(CLI::IsMember({"text", "json"}));
  app.add_option("--log-file", logFile, "append the log to this file (SIGHUP opens it again); default: standard output");
  app.add_option("--check-config", checkConfig,
                 "check a settings file (its cloud section, the classes and ads it names) and stop");
  // Every option may also come from the settings file's "cloud" section, before the command line.
  std::vector<std::string> args{argv[0]};
  try {
    std::string named = SettingsFileOf(argc, argv);
    if (named.empty() && !printBuildId) named = Settings::DefaultFile(DataDir::Find().Root()).string();
    if (!named.empty()) {
      const std::vector<std::string> fromSettings = SettingArgs(Settings::Load(named), argc, argv);
      args.insert(args.end(), fromSettings.begin(), fromSettings.end());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-cloud: %s\n", e.what());
    return 1;
  }
  args.insert(args.end(), argv + 1, argv + argc);
  std::vector<char*> argvAll;
  // The pointers lead into the strings of args, so args must not grow or change until the parse is
  // done.
  for (std::string& a : args) argvAll.push_back(a.data());
  try {
    app.parse(static_cast<int>(argvAll.size()), argvAll.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help; exit prints the help or the error and gives the matching code,
    // 0 for help.
    return app.exit(e);
  }
  if (!checkConfig.empty()) settingsFile = checkConfig;
  // Fractions of a millisecond are cut off: 2.5 becomes 2500 ms, and the least accepted value,
  // 0.1, becomes 100 ms, so a given value never turns into 0.
  limits.idle = std::chrono::milliseconds(static_cast<int64_t>(idleSeconds * 1000));
  limits.request = std::chrono::milliseconds(static_cast<int64_t>(requestSeconds * 1000));
  // SIGINT, SIGTERM and SIGHUP are taken by a thread of their own (below), never by a serving thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // New threads inherit the mask, so blocking has to come before the flusher, the stopper or any
  // serving thread starts. A thread started earlier could take SIGTERM with its default action and
  // end the process without the orderly stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    if (printBuildId) {
      std::printf("%s\n", BuildId().c_str());
      return 0;
    }
    // The data folder is looked for only when a file is not named.
    if (classes.empty()) classes = DataDir::Find().Classes().string();
    if (ads.empty()) ads = DataDir::Find().Ads().string();
    if (settingsFile.empty()) settingsFile = Settings::DefaultFile(DataDir::Find().Root()).string();
    // A game that starts this server hands the key over in the environment, never on the command line.
    if (appKey.empty())
      if (const char* key = std::getenv("SKYHOP_CLOUD_APP_KEY")) appKey = key;
    CloudConfig config = CloudConfig::Load(classes);
    const Settings settings = Settings::Load(settingsFile);
    // The order is --app-key, then the environment, then the settings file; an empty environment
    // variable counts as not given.
    config.applicationKey = appKey.empty() ? settings.GetOr(Settings::kCloudApplicationKey) : appKey;
    if (config.applicationKey.empty())
      throw std::runtime_error("no application key: set cloud.applicationKey in the settings or pass --app-key");
    // Only a given rate replaces the one CloudConfig::Load came back with; 0 passes this test too.
    if (rate >= 0) config.ratePerSecond = rate;
    if (unverified) config.verifyScores = false;
    // The classes and settings have loaded and a key was found, so only the ads are left to try.
    // The check returns before a database is opened or a port bound.
    if (!checkConfig.empty()) {
      AdCatalog::Load(ads);
      std::printf("skyhop-cloud: %s: ok\n", checkConfig.c_str());
      return 0;
    }
    if (database.empty()) {
      // SQLite makes a missing file but not a missing folder.
      fs::create_directories(Prefs::DefaultDir());
      database = (Prefs::DefaultDir() / "cloud.sqlite").string();
    }
    const bool postgres = database.rfind("postgres", 0) == 0;
    // One line per event, as text or JSON, each value escaped. On standard output the lines go
    // out in batches, at most a tenth of a second late, instead of one write for each request;
    // the rest when the server stops. It outlives the service, whose workers log.
    ops::ServerLog serverLog("skyhop-cloud", ops::ServerLog::ParseFormat(logFormat), logFile);
    auto log = [&serverLog](const std::string& line) { serverLog.Line(line); };
    // Posted runs are played again with the game's own code before their scores rank; the
    // verifier outlives the service's workers.
    ReplayVerifier verifier;
    // The option's check lets only known names through, so the parsed sync mode holds a value to
    // dereference.
    CloudService service(config, SqlStore::Open(database, config, *ParseSqliteSync(sqliteSync)));
    service.SetAds(AdCatalog::Load(ads));
    service.SetLog(log);
    service.SetJudge(&verifier);
    CloudServer server(service, log, limits);
    // If Bind throws below, the jthread's destructor asks this loop to stop and joins it; the loop
    // notices at its next test, about 100 ms later at most.
    std::jthread flusher([](std::stop_token stop) {
      while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fflush(stdout);
      }
    });
    // Bind gives back the port really taken: with --port 0 the listening line is where the chosen
    // one can be read.
    const int bound = server.Bind(host, port);
    // A PostgreSQL address may hold a password, so only the kind of database is logged; a SQLite
    // path is shown.
    log("skyhop-cloud: listening on http://" + host + ":" + std::to_string(bound) + " (" +
        (postgres ? std::string("PostgreSQL") : "SQLite " + database + ", " + sqliteSync + " sync") + "; " +
        (config.verifyScores ? "ranking verified scores" : "ranking scores as posted") + ", build " + BuildId() + ")");
    serverLog.Flush();
    // The captured references are to locals of main, so this thread must be joined before they go.
    // It starts after Bind, so a failed Bind leaves no thread waiting in sigwait.
    std::thread stopper([&server, &serverLog, &log, stopSignals] {
      for (;;) {
        int signal = 0;
        // sigwait needs the signals blocked, as they are, and takes one pending signal at a time;
        // SIGHUP goes round the loop, SIGINT and SIGTERM leave it.
        sigwait(&stopSignals, &signal);
        if (signal != SIGHUP) break;
        // The log file was rotated: the next lines go to a new one.
        try {
          serverLog.Reopen();
          log("skyhop-cloud: log opened again");
        } catch (const std::exception& e) {
          std::fprintf(stderr, "skyhop-cloud: %s\n", e.what());
        }
      }
      log("skyhop-cloud: stopping: requests under way and runs being verified finish");
      server.Stop();
    });
    server.Run();
    // Serving ended on a signal: the waiting thread has done its part.
    stopper.join();
    // The flusher ends before the last line is logged; the Flush after that line writes out what
    // no later batch would.
    flusher.request_stop();
    flusher.join();
    log("skyhop-cloud: stopped");
    serverLog.Flush();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-cloud: %s\n", e.what());
    return 1;
  }
}
