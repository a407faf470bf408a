// What the data store server gives its operators, against the real program: the figures on
// /metrics move with traffic, /readyz says whether the database answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <string>

#include "backend_fixture.h"

namespace sky::test {
namespace {

// Both helpers read one scrape as plain text. The test takes a scrape before and after its traffic
// and compares exact counts, so any extra request to a counted route breaks it.
class CloudOps : public BackendTest {
 protected:
  // A failed scrape is recorded as a test failure but does not stop the test. With no response it
  // returns an empty string, for which Figure gives -1.
  std::string Scrape() {
    httplib::Client http("127.0.0.1", Server().Port());
    http.set_read_timeout(10, 0);
    auto r = http.Get("/metrics");
    EXPECT_TRUE(r && r->status == 200);
    if (r) {
      EXPECT_NE(r->get_header_value("Content-Type").find("text/plain"), std::string::npos);
    }
    return r ? r->body : "";
  }
  // The value of the series whose line starts with `series`, -1 when there is none.
  static double Figure(const std::string& text, const std::string& series) {
    // The newline in front ties the match to the start of a line, and the space behind it ends the
    // name. Without the space, a bare metric name could match a longer one that begins the same
    // way.
    const size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    // Skips the newline, the series and the space: for "\nab 3" and series "ab", at is 0 and the
    // number starts at 0 + 2 + 2 = 4. stod stops at the end of the number, so the lines after it
    // do no harm.
    return std::stod(text.substr(at + series.size() + 2));
  }
};

TEST_P(CloudOps, TheFiguresMoveWithTrafficAndReadinessFollowsTheDatabase) {
  StartServer();
  const std::string before = Scrape();
  EXPECT_NE(before.find("# TYPE skyhop_cloud_requests_total counter"), std::string::npos) << before;
  EXPECT_NE(before.find("# TYPE skyhop_cloud_request_seconds histogram"), std::string::npos);
  // An idle queue must still be listed with the value 0; a series left out would read as -1 and
  // fail here.
  EXPECT_EQ(Figure(before, "skyhop_cloud_verification_queue"), 0);

  ASSERT_FALSE(Client().Create("TAScore", {{"Score", 7}, {"Name", "a"}}).empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Client().As("GET", "/1/classes/TAScore?order=-Score").status, 200);
  // Unlike the three reads above, this one is sent through Call with no key or token. It is
  // counted under the route "refused", which is why the query figures below stay at 3.
  EXPECT_EQ(Client().Call("GET", "/1/classes/TAScore").status, 401);

  const std::string after = Scrape();
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"register\",status=\"201\"}"), 1) << after;
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"create\",status=\"201\"}"), 1);
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"query\",status=\"200\"}"), 3);
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"refused\",status=\"401\"}"), 1);
  // The histogram's count has to agree with the request counter: three queries answered, three
  // durations observed.
  EXPECT_EQ(Figure(after, "skyhop_cloud_request_seconds_count{route=\"query\"}"), 3);
  // A path in a label would start a new series for each distinct path a client sends, so the whole
  // text is searched and not just one figure.
  EXPECT_EQ(after.find("/1/classes"), std::string::npos) << "routes by kind, never by a client's path";

  httplib::Client http("127.0.0.1", Server().Port());
  EXPECT_EQ(http.Get("/healthz")->status, 200);
  auto ready = http.Get("/readyz");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200) << ready->body;
  EXPECT_EQ(http.Post("/metrics", "", "text/plain")->status, 405);
}

INSTANTIATE_TEST_SUITE_P(Db, CloudOps, testing::Values("sqlite", "postgresql"), BackendName);

// The program's settings, log and signals, on SQLite.
class CloudProgram : public BackendTest {
 protected:
  // Writing to a name again replaces the old contents. The stream is a temporary that closes at
  // the end of its statement, so the file is complete before its path is handed to another
  // process.
  std::filesystem::path Write(const std::string& name, const nlohmann::json& settings) {
    const std::filesystem::path file = Dir() / name;
    std::ofstream(file) << settings.dump();
    return file;
  }
  // std::system returns a wait status, not an exit code, so it has to be unpacked. -1 stands for a
  // command that did not exit normally and cannot be mistaken for an exit code, which is 0 to 255.
  static int Exit(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that does not exist yet reads as empty text, so the polling loops below can call this
  // before the server has made its log.
  static std::string Read(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
  }
};

TEST_P(CloudProgram, CheckConfigNamesTheBadSettingAndPassesAGoodFile) {
  const std::string program = SKYHOP_CLOUD;
  const std::string classes = (Dir() / "classes.json").string();
  // The class file has to exist before the checks run, so that each bad settings file differs from
  // the good one in a single setting.
  WriteClasses({});
  const auto good = Write("good.json", {{"cloud", {{"applicationKey", "k"}, {"workers", "8"}, {"classes", classes}}}});
  const auto badWorkers = Write("bad.json", {{"cloud", {{"applicationKey", "k"}, {"workers", "0"}, {"classes", classes}}}});
  const auto noKey = Write("nokey.json", {{"cloud", {{"workers", "8"}, {"classes", classes}}}});
  const auto badFormat = Write("format.json", {{"cloud", {{"applicationKey", "k"}, {"logFormat", "xml"}, {"classes", classes}}}});
  // Both output streams go to the same file, and each run overwrites it, so Read sees only the
  // latest run's messages.
  EXPECT_EQ(Exit(program + " --check-config " + good.string() + " > " + (Dir() / "out").string() + " 2>&1"), 0);
  EXPECT_NE(Read(Dir() / "out").find(": ok"), std::string::npos) << Read(Dir() / "out");
  EXPECT_NE(Exit(program + " --check-config " + badWorkers.string() + " > " + (Dir() / "out").string() + " 2>&1"), 0);
  // The message must name the setting by its command line flag, even though the bad value came
  // from the file.
  EXPECT_NE(Read(Dir() / "out").find("--workers"), std::string::npos) << Read(Dir() / "out");
  EXPECT_NE(Exit(program + " --check-config " + noKey.string() + " > " + (Dir() / "out").string() + " 2>&1"), 0);
  EXPECT_NE(Read(Dir() / "out").find("application key"), std::string::npos);
  EXPECT_NE(Exit(program + " --check-config " + badFormat.string() + " > /dev/null 2>&1"), 0);
  // The command line wins over the file.
  EXPECT_EQ(Exit(program + " --check-config " + badWorkers.string() + " --workers 4 > /dev/null 2>&1"), 0);
}

TEST_P(CloudProgram, SqliteSyncIsFullOrNormalAndAnyOtherValueIsRefusedByName) {
  const std::string program = SKYHOP_CLOUD;
  const std::string classes = (Dir() / "classes.json").string();
  WriteClasses({});
  // The match is exact: "FULL" fails on its case and "normal " on its trailing space, so values
  // are neither folded nor trimmed.
  const struct {
    const char* value;
    bool ok;
  } cases[] = {{"full", true}, {"normal", true}, {"FULL", false}, {"off", false}, {"extra", false}, {"normal ", false}};
  for (const auto& c : cases) {
    const auto file = Write("sync.json", {{"cloud", {{"applicationKey", "k"}, {"classes", classes}, {"sqliteSync", c.value}}}});
    const std::string out = (Dir() / "out").string();
    EXPECT_EQ(Exit(program + " --check-config " + file.string() + " > " + out + " 2>&1") == 0, c.ok) << c.value;
    if (!c.ok) {
      EXPECT_NE(Read(out).find("cloud.sqliteSync"), std::string::npos) << c.value << ": " << Read(out);
    }
  }
  const std::string out = (Dir() / "out").string();
  const auto file = Write("sync.json", {{"cloud", {{"applicationKey", "k"}, {"classes", classes}}}});
  // The settings file is good here, so the refusal comes from the flag alone, and the message must
  // name the flag and not cloud.sqliteSync.
  EXPECT_NE(Exit(program + " --check-config " + file.string() + " --sqlite-sync off > " + out + " 2>&1"), 0);
  EXPECT_NE(Read(out).find("--sqlite-sync"), std::string::npos) << Read(out);
  EXPECT_EQ(Exit(program + " --check-config " + file.string() + " --sqlite-sync normal > " + out + " 2>&1"), 0) << Read(out);
}

TEST_P(CloudProgram, JsonLinesToAFileThatSighupReopensAndACleanStop) {
  WriteClasses({});
  const std::filesystem::path logFile = Dir() / "cloud.log";
  const auto settings = Write("settings.json", {{"cloud", {{"logFormat", "json"}, {"logFile", logFile.string()}}}});
  CloudProcess server;
  // The port line is the log's; with a log file, the harness reads the port from the file.
  const std::string program = SKYHOP_CLOUD;
  // The test forks by itself because it needs the pid for its signals. execl returns only on
  // failure, and _exit then ends the child without running the test program's own exit handlers.
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), "--settings", settings.c_str(), "--app-key", kTestKey, "--host",
          "127.0.0.1", "--port", "0", "--db", (Dir() / "c.sqlite").c_str(), "--classes",
          (Dir() / "classes.json").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int port = 0;
  // Waits up to 200 * 50 ms = 10 seconds for the port, which the system picks because the server
  // is started with port 0.
  for (int i = 0; i < 200 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string text = Read(logFile);
    const size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos) port = std::atoi(text.c_str() + at + 10);
  }
  ASSERT_GT(port, 0) << Read(logFile);
  CloudClient client(port);
  ASSERT_FALSE(client.Create("TAScore", {{"Score", 1}, {"Name", "a"}}).empty());
  // %0a decodes to a line break. If the log wrote the path unescaped, the rest would become a line
  // of its own that parses as a JSON object with the key "forged", which the last loop looks for.
  client.Call("GET", "/x%0a{\"forged\":1}");

  // The rename comes before the signal: the server's open file keeps its identity under the new
  // name, so lines go on to cloud.log.1 until SIGHUP makes it open the old path afresh.
  std::filesystem::rename(logFile, Dir() / "cloud.log.1");
  kill(pid, SIGHUP);
  // The new file exists a moment before the log writes to it: its first line says it does.
  for (int i = 0; i < 100 && Read(logFile).find("log opened again") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // This request also produces the "GET /healthz 200" line expected in the new file, so it must
  // come after the wait for the reopening.
  EXPECT_TRUE(client.Healthy());

  const auto stopAt = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // A server that did not handle SIGTERM would be ended by the signal, and WIFEXITED would be
  // false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(15));

  const std::string before = Read(Dir() / "cloud.log.1");
  const std::string after = Read(logFile);
  EXPECT_NE(before.find("listening on"), std::string::npos);
  EXPECT_NE(after.find("log opened again"), std::string::npos) << after;
  EXPECT_NE(after.find("GET /healthz 200"), std::string::npos) << "lines after SIGHUP go to the new file";
  EXPECT_NE(after.find("skyhop-cloud: stopped"), std::string::npos);
  for (const std::string* text : {&before, &after}) {
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
      // The false argument turns off exceptions, so a bad line comes back as a discarded value and
      // is reported with its text.
      const auto j = nlohmann::json::parse(line, nullptr, false);
      ASSERT_FALSE(j.is_discarded()) << "not one JSON object: " << line;
      EXPECT_TRUE(j.contains("time") && j.contains("msg"));
      EXPECT_FALSE(j.contains("forged")) << line;
      EXPECT_EQ(line.find(kTestKey), std::string::npos) << "a secret in the log";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Db, CloudProgram, testing::Values("sqlite"), BackendName);

}  // namespace
}  // namespace sky::test
