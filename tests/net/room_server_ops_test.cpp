// What an operator gets from the skyhop-rooms binary: figures and health on its metrics port,
// logs as JSON or to a file reopened on SIGHUP, a bounded stop, and a settings check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <enet/enet.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "harness/server_process.h"
#include "harness/temp_dir.h"
#include "platform/net/enet_init.h"
#include "protocol/room_codec.h"
#include "harness/redis_process.h"
#include "room_devices.h"
#include "room_server_process.h"

namespace sky::test {
namespace {

using Clock = std::chrono::steady_clock;

// Writes a settings file and returns its path. The rooms text is the inside of the "rooms" object:
// passing "logFormat": "json" gives {"rooms": {"logFormat": "json"}}. The name matters only when a
// test needs several files in one directory.
std::string SettingsFile(const TempDir& dir, const std::string& rooms,
                         const std::string& name = "settings.json") {
  const std::string path = (dir.Path() / name).string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a server is given its path.
  std::ofstream(path) << R"({"rooms": {)" << rooms << "}}";
  return path;
}

// The metrics port the first line names.
int MetricsPort(RoomServerProcess& server) {
  // The number is read from just after this text, and stoi stops at the first character that is
  // not a digit. There is no waiting here: the RoomServerProcess constructor has already waited
  // for the first line.
  const std::string mark = "metrics on http://127.0.0.1:";
  for (const std::string& line : server.Lines())
    if (const size_t at = line.find(mark); at != std::string::npos)
      return std::stoi(line.substr(at + mark.size()));
  // Zero means that no line named a metrics port, and the tests check for it before they use the
  // port.
  return 0;
}

// Status 0 stands for no HTTP answer at all, as when the connection is refused, so it can never
// equal a real status code.
struct Answer {
  int status = 0;
  std::string body;
};
// Makes a new connection for each request. The timeouts keep a server that does not answer from
// hanging the test: each such call gives up and returns the default Answer.
Answer Get(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(5, 0);
  const auto result = client.Get(path);
  if (!result) return {};
  return {result->status, result->body};
}

// One figure of a scrape ("name{labels}" as written), or nullopt when absent.
std::optional<double> Figure(const std::string& text, const std::string& series) {
  // A line matches only if the series name is followed at once by a space. Asking for
  // skyhop_rooms_service_seconds therefore does not pick up skyhop_rooms_service_seconds_count,
  // and the comment lines, which begin with "#", are passed over.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
  return std::nullopt;
}
// Treats an absent series as zero, so a wait can poll for a counter that may not have been written
// yet.
double FigureOr0(const std::string& text, const std::string& series) {
  return Figure(text, series).value_or(0.0);
}

// Polls `done` for at most ten seconds while servicing the devices.
bool Until(RoomDevices& devices, const std::function<bool()>& done) {
  // The devices are serviced between polls, so their connections stay alive while a test waits for
  // the server's log or metrics.
  return devices.Until(done, 10);
}

TEST(RoomServerOpsTest, MetricsMoveWithTrafficAndHealthAnswers) {
  // Port 0 lets the system choose a free port, so that servers running side by side do not
  // collide. The test reads the real port from the log.
  RoomServerProcess server({"--metrics-port", "0"});
  ASSERT_NE(server.Port(), 0);
  const int port = MetricsPort(server);
  ASSERT_NE(port, 0) << "the listening line names no metrics port";
  EXPECT_EQ(Get(port, "/healthz").status, 200);
  EXPECT_EQ(Get(port, "/readyz").status, 200);
  EXPECT_EQ(Get(port, "/nothing").status, 404);
  const std::string before = Get(port, "/metrics").body;
  EXPECT_EQ(FigureOr0(before, "skyhop_rooms_peers"), 0);
  EXPECT_NE(before.find("# TYPE skyhop_rooms_service_seconds histogram"), std::string::npos);

  RoomDevices devices;
  RoomDevice& a = devices.Ready("127.0.0.1", server.Port());
  RoomDevice& b = devices.Ready("127.0.0.1", server.Port());
  a.service.CreateRoom("m", {2, true, true});
  ASSERT_TRUE(Until(devices, [&] { return a.service.InRoom(); }));
  auto view = a.service.Instantiate("Player1", {0, 1});
  b.service.JoinOrCreateRoom("m", {2, true, true});
  ASSERT_TRUE(Until(devices, [&] { return b.service.Views().size() == 1; }));
  view->SetStream([] { return std::vector<float>{1, 2}; }, {});
  ASSERT_TRUE(Until(devices, [&] { return b.HeardStart("Player1 stream"); }));
  // A forged stream on a's object from a bare peer, and a peer of another version.
  EnetRoomLink forger("127.0.0.1", server.Port());
  // The forger says hello but never joins a room, so its stream message for a's object has to be
  // dropped.
  forger.Send(RoomChannel::Reliable, EncodeRoomMessage(HelloMsg{"skyhop", "1"}));
  forger.Send(RoomChannel::Stream, EncodeRoomMessage(StreamMsg{view->Id(), {9, 9}}));
  RoomDevice& old = devices.New("127.0.0.1", server.Port(), "0");
  old.service.Connect();

  // Kept outside the condition so that a failure prints the last scrape taken.
  std::string now;
  EXPECT_TRUE(Until(devices, [&] {
    now = Get(port, "/metrics").body;
    // The figures are polled together because they move at different moments. Rooms, drops and
    // refusals must be exactly 1, as the test causes one of each. The stream messages only have a
    // lower bound because a's writer keeps sending.
    return FigureOr0(now, "skyhop_rooms_rooms") == 1 &&
           FigureOr0(now, "skyhop_rooms_messages_total{channel=\"stream\"}") >= 2 &&
           FigureOr0(now, "skyhop_rooms_dropped_total{kind=\"stream\"}") == 1 &&
           FigureOr0(now, "skyhop_rooms_refused_total{reason=\"version\"}") == 1;
  })) << now;
  // Only a and b are sure to be counted: the forger may be connected as well, and the device of
  // version 0 has been refused.
  EXPECT_GE(FigureOr0(now, "skyhop_rooms_peers"), 2);
  EXPECT_GE(FigureOr0(now, "skyhop_rooms_messages_total{channel=\"reliable\"}"), 4);
  EXPECT_GT(FigureOr0(now, "skyhop_rooms_service_seconds_count"), 0);
  view->SetStream({}, {});
  EXPECT_EQ(server.Stop(), 0);
}

TEST(RoomServerOpsTest, ReadyzSaysWhyWhileTheDirectoryInRedisIsUnreachable) {
  // Held by pointer so that the test can end Redis halfway through while the server goes on
  // running.
  auto redis = std::make_unique<RedisProcess>();
  if (!redis->Available()) GTEST_SKIP() << redis->Why();
  RoomServerProcess server({"--redis", redis->Address(), "--metrics-port", "0"});
  ASSERT_NE(server.Port(), 0);
  const int port = MetricsPort(server);
  ASSERT_NE(port, 0);
  RoomDevices devices;
  // Readiness is waited for, not expected at once. It also sets the starting point: the later 503
  // is then a change caused by losing Redis.
  ASSERT_TRUE(Until(devices, [&] { return Get(port, "/readyz").status == 200; }));
  EXPECT_GT(FigureOr0(Get(port, "/metrics").body, "skyhop_rooms_directory_seconds_count"), 0);

  redis.reset();  // the directory's beat now fails
  Answer ready;
  // The answer is stored inside the condition, so the body checked next belongs to the very
  // response that gave 503.
  EXPECT_TRUE(Until(devices, [&] { return (ready = Get(port, "/readyz")).status == 503; }));
  EXPECT_NE(ready.body.find("room directory in Redis unreachable"), std::string::npos) << ready.body;
  EXPECT_GT(FigureOr0(Get(port, "/metrics").body, "skyhop_rooms_directory_errors_total"), 0);
  // Health and readiness part here: losing Redis makes the server unready, but it must not be
  // reported as dead.
  EXPECT_EQ(Get(port, "/healthz").status, 200);  // alive all the same
  EXPECT_EQ(server.Stop(), 0);
}

TEST(RoomServerOpsTest, JsonLogLinesParseAndAForgedRoomNameAddsNoLine) {
  TempDir dir("rooms-json");
  // The format comes from the settings file.
  RoomServerProcess server({"--settings", SettingsFile(dir, R"("logFormat": "json")")});
  ASSERT_NE(server.Port(), 0);
  RoomDevices devices;
  RoomDevice& a = devices.Ready("127.0.0.1", server.Port());
  // The room name holds a line break followed by a complete JSON object. Written out unescaped, it
  // would make a second log line that parses and whose msg is "forged".
  const std::string forged = "x\n{\"server\":\"skyhop-rooms\",\"msg\":\"forged\"}";
  a.service.JoinOrCreateRoom(forged, {2, false, true});
  ASSERT_TRUE(Until(devices, [&] { return a.service.InRoom(); }));
  ASSERT_TRUE(Until(devices, [&] { return server.Said("created"); }));
  // Stopping first ends the output and joins its reader, so the loop below checks the whole log,
  // closing lines included.
  EXPECT_EQ(server.Stop(), 0);

  int mentions = 0;
  for (const std::string& line : server.Lines()) {
    // The one line break must be the last character. The reader takes at most 511 characters at a
    // time, so a longer log line would arrive in pieces and fail here too.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << line;
    // With exceptions turned off, text that does not parse gives a discarded value, and the next
    // check can print the offending line.
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line;
    EXPECT_EQ(parsed.value("server", ""), "skyhop-rooms");
    ASSERT_TRUE(parsed.contains("time") && parsed.contains("msg")) << line;
    EXPECT_NE(parsed["msg"].get<std::string>(), "forged");
    if (line.find("forged") != std::string::npos) ++mentions;
  }
  // Without this the test would also pass if the server never logged the room name at all.
  EXPECT_GE(mentions, 1);  // the name is logged, inside the lines that name the room
  EXPECT_TRUE(server.Said("stopped"));
}

TEST(RoomServerOpsTest, TheCommandLineOverridesTheSettingsFile) {
  TempDir dir("rooms-override");
  // The file sets two things and the command line only one of them. The log format must come from
  // the command line and the metrics port still from the file, so the override works setting by
  // setting.
  RoomServerProcess server({"--settings",
                            SettingsFile(dir, R"("logFormat": "json", "metricsPort": "0")"),
                            "--log-format", "text"});
  ASSERT_NE(server.Port(), 0);
  const std::vector<std::string> lines = server.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0][0], '{') << lines[0];  // text, from the command line
  const int port = MetricsPort(server);     // a metrics port, from the file
  ASSERT_NE(port, 0) << lines[0];
  EXPECT_EQ(Get(port, "/healthz").status, 200);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(RoomServerOpsTest, SighupReopensTheLogFileAfterARename) {
  TempDir dir("rooms-log");
  const std::filesystem::path log = dir.Path() / "rooms.log";
  const std::filesystem::path rotated = dir.Path() / "rooms.log.1";
  // Spawned directly because RoomServerProcess learns the port from the piped output, and here the
  // log goes to a file.
  const SpawnedServer child = SpawnServer({SKYHOP_ROOMS, "--host", "127.0.0.1", "--port", "0",
                                           "--log-file", log.string()});
  close(child.output);
  // Reads the whole file afresh on each call. A file that cannot be opened reads as empty, so
  // waiting may begin before the server has created it.
  auto contents = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Tries 1000 times, 10 ms apart, so about ten seconds at most.
  auto waitFor = [&](const std::filesystem::path& p, const std::string& part) {
    for (int i = 0; i < 1000; ++i) {
      if (contents(p).find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(waitFor(log, "listening on 127.0.0.1:"));
  // A rename does not disturb a file that is already open: the server goes on writing to
  // rooms.log.1 until it opens the old path again.
  std::filesystem::rename(log, rotated);
  kill(child.pid, SIGHUP);
  // Waiting for this line in the new file makes sure the reopening is done before SIGTERM.
  // Otherwise the closing line could land in the renamed file.
  EXPECT_TRUE(waitFor(log, "log reopened"));
  kill(child.pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 1000 && waitpid(child.pid, &status, WNOHANG) != child.pid; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Zero means that the child is still running after ten seconds. If the loop has already reaped
  // it, this call returns -1 and the status from the loop stands. A child killed here did not exit
  // by itself, so the check below fails.
  if (waitpid(child.pid, &status, WNOHANG) == 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The four checks go both ways: the start is only in the renamed file and the stop only in the
  // new one.
  EXPECT_NE(contents(log).find("skyhop-rooms stopped"), std::string::npos) << contents(log);
  EXPECT_EQ(contents(log).find("listening on"), std::string::npos);
  EXPECT_NE(contents(rotated).find("listening on"), std::string::npos);
  EXPECT_EQ(contents(rotated).find("stopped"), std::string::npos);
}

TEST(RoomServerOpsTest, SigtermTellsPeersTurnsNewOnesAwayAndExitsZeroWithinItsBound) {
  // The bound is kept under the five seconds after which Stop would kill the process, and a killed
  // process could not give exit status 0.
  RoomServerProcess server({"--stop-seconds", "4", "--metrics-port", "0"});
  ASSERT_NE(server.Port(), 0);
  const int port = MetricsPort(server);
  RoomDevices devices;
  RoomDevice& a = devices.Ready("127.0.0.1", server.Port());
  RoomDevice& b = devices.Ready("127.0.0.1", server.Port());
  a.service.CreateRoom("s", {2, true, true});
  ASSERT_TRUE(Until(devices, [&] { return a.service.InRoom(); }));
  b.service.JoinRandomRoom();
  ASSERT_TRUE(Until(devices, [&] { return b.service.InRoom(); }));
  // A peer that connects and then is never serviced again, so never acknowledges the goodbye:
  // the stop must not wait on it past its bound.
  EnsureEnetStarted();
  // A null address makes a host that only connects out, here with one peer, two channels and no
  // bandwidth limits.
  ENetHost* silent = enet_host_create(nullptr, 1, 2, 0, 0);
  ASSERT_NE(silent, nullptr);
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = server.Port();
  ASSERT_NE(enet_host_connect(silent, &address, 2, 0), nullptr);
  bool connected = false;
  // The silent host is serviced only inside this wait. ENet completes a connection once the client
  // has acknowledged the server's reply, so servicing goes on until the server has logged it too.
  // It is peer 3 because a and b came first.
  ASSERT_TRUE(Until(devices, [&] {
    ENetEvent event;
    if (enet_host_service(silent, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
      connected = true;
    return connected && server.Said("peer 3 connected");
  }));

  // Taken before the signal, so the time checked below covers the whole stop.
  const auto start = Clock::now();
  server.Signal(SIGTERM);
  EXPECT_TRUE(Until(devices, [&] {
    return a.Heard("disconnected: server stopping") && b.Heard("disconnected: server stopping");
  }));
  // While the silent peer holds the stop open, a newcomer is turned away with the reason.
  RoomDevice& late = devices.New("127.0.0.1", server.Port());
  late.service.Connect();
  EXPECT_TRUE(Until(devices, [&] { return late.Heard("disconnected: server stopping"); }))
      << (late.lines.empty() ? "" : late.lines[0]);
  EXPECT_FALSE(a.service.InRoom());
  // A stopping server is not an opponent who left: nobody hears that before the close.
  EXPECT_FALSE(a.HeardStart("player left") || b.HeardStart("player left"));
  EXPECT_TRUE(Until(devices, [&] { return server.Said("skyhop-rooms stopped"); }));
  // The process has already said that it stopped. This call collects its exit status and the rest
  // of its output, so the later log checks need no wait.
  EXPECT_EQ(server.Stop(), 0);
  // The bound is four seconds; the margin is for a loaded machine.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
  EXPECT_TRUE(server.Said("1 peers did not answer the goodbye in time"));
  // The three are a, b and the silent peer. The newcomer arrived after the stop had begun and is
  // not among them.
  EXPECT_TRUE(server.Said("skyhop-rooms stopping: closing 3 peers"));
  EXPECT_NE(Get(port, "/healthz").status, 200);  // the port is closed with the server
  enet_host_destroy(silent);
}

TEST(RoomServerOpsTest, CheckConfigPassesAGoodFileAndNamesTheBadSetting) {
  TempDir dir("rooms-check");
  struct Case {
    std::string rooms;
    std::string expected;  // "ok", or what the error names
  };
  // Numbers are given as strings, as in the other settings files here. 70000 is above 65535, the
  // highest port. A well-formed redis address on its own is still refused, and the error names
  // rooms.advertise, which the file does not set; a malformed address is refused under rooms.redis
  // itself.
  const std::vector<Case> cases{
      {R"("maxPeers": "100", "metricsPort": "9105", "logFormat": "json", "port": "5056")", "ok"},
      {R"("maxPeers": "nan")", "rooms.maxPeers"},
      {R"("idleSeconds": "0")", "rooms.idleSeconds"},
      {R"("logFormat": "xml")", "rooms.logFormat"},
      {R"("metricsPort": "70000")", "rooms.metricsPort"},
      {R"("redis": "127.0.0.1:6379")", "rooms.advertise"},
      {R"("redis": "no port")", "rooms.redis"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each case its own file: s0.json, s1.json and so on.
    const std::string file = SettingsFile(dir, c.rooms, "s" + std::to_string(n++) + ".json");
    // Standard error is folded into the pipe, so the message is caught whichever stream it is
    // written to.
    FILE* out = popen((std::string(SKYHOP_ROOMS) + " --check-config " + file + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out)) said += buffer;
    // pclose gives the status in the form used by waitpid, not the bare exit code. It is zero only
    // for a normal exit with code 0, which is all that the checks below rely on.
    const int status = pclose(out);
    if (c.expected == "ok") {
      // The whole output is compared, so a good file must not bring any warning with it either.
      EXPECT_EQ(said, "ok\n") << c.rooms;
      EXPECT_EQ(status, 0) << c.rooms;
    } else {
      EXPECT_NE(status, 0) << c.rooms;
      EXPECT_NE(said.find(c.expected), std::string::npos) << c.rooms << ": " << said;
    }
  }
  // Output is thrown away here because only the exit status is checked.
  FILE* out = popen((std::string(SKYHOP_ROOMS) + " --check-config " +
                     (dir.Path() / "absent.json").string() + " >/dev/null 2>&1").c_str(), "r");
  ASSERT_NE(out, nullptr);
  EXPECT_NE(pclose(out), 0) << "a missing file is not a good one";
}

}  // namespace
}  // namespace sky::test
