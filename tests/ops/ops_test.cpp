// What the servers give their operators: the figures' text format, log lines nobody can forge,
// and the small HTTP port that serves them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "servers/common/metrics.h"
#include "servers/common/ops_http.h"
#include "servers/common/server_log.h"

namespace sky::ops {
namespace {

namespace fs = std::filesystem;

TEST(Metrics, CountersGaugesAndHistogramsInTheTextFormat) {
  Metrics m;
  m.Declare("skyhop_requests_total", Metrics::Kind::Counter, "Requests answered.");
  m.Declare("skyhop_rooms", Metrics::Kind::Gauge, "Rooms open.");
  m.Declare("skyhop_request_seconds", Metrics::Kind::Histogram, "Time to answer.");
  m.Add("skyhop_requests_total", 1, {{"route", "/1/ads"}, {"status", "200"}});
  // The same name and labels as the line before, so both go to one series: 1 + 2 gives the 3
  // expected below.
  m.Add("skyhop_requests_total", 2, {{"route", "/1/ads"}, {"status", "200"}});
  // The label value holds a quote, a backslash and a line break, each of which would break the
  // text format if written raw. The text must show the line break as a backslash and an n, which
  // keeps the sample on one line.
  m.Add("skyhop_requests_total", 1, {{"route", "a\"b\\c\nd"}, {"status", "404"}});
  m.Set("skyhop_rooms", 7);
  // 0.003 lies between the bounds 0.0025 and 0.005. Buckets are cumulative: the first bound counts
  // 0, the second 1, and +Inf counts both observations, the same number as the _count line.
  m.Observe("skyhop_request_seconds", 0.003);
  m.Observe("skyhop_request_seconds", 2.0);
  const std::string text = m.Text();
  EXPECT_NE(text.find("# TYPE skyhop_requests_total counter\n"), std::string::npos);
  EXPECT_NE(text.find("skyhop_requests_total{route=\"/1/ads\",status=\"200\"} 3\n"), std::string::npos);
  EXPECT_NE(text.find("route=\"a\\\"b\\\\c\\nd\""), std::string::npos) << "label values escaped";
  EXPECT_NE(text.find("skyhop_rooms 7\n"), std::string::npos);
  EXPECT_NE(text.find("skyhop_request_seconds_bucket{le=\"0.0025\"} 0\n"), std::string::npos);
  EXPECT_NE(text.find("skyhop_request_seconds_bucket{le=\"0.005\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("skyhop_request_seconds_bucket{le=\"+Inf\"} 2\n"), std::string::npos);
  EXPECT_NE(text.find("skyhop_request_seconds_count 2\n"), std::string::npos);
  EXPECT_EQ(m.Value("skyhop_requests_total", {{"route", "/1/ads"}, {"status", "200"}}), 3);

  // The refusals, in order: a space in a name, a name already declared, a counter made to go down,
  // a figure never declared, and a hyphen in a label's name.
  EXPECT_THROW(m.Declare("bad name", Metrics::Kind::Counter, ""), std::invalid_argument);
  EXPECT_THROW(m.Declare("skyhop_rooms", Metrics::Kind::Gauge, ""), std::invalid_argument);
  EXPECT_THROW(m.Add("skyhop_requests_total", -1), std::invalid_argument);
  EXPECT_THROW(m.Add("skyhop_undeclared"), std::invalid_argument);
  EXPECT_THROW(m.Add("skyhop_requests_total", 1, {{"bad-label", "x"}}), std::invalid_argument);
}

struct ForgeCase {
  const char* name;
  // A std::string and not a char pointer, because the "nul" case carries a zero byte in its
  // middle; its length of 8 is passed explicitly for the same reason.
  std::string text;
};

// Each case goes through the log both as part of the message and as a field's value, in both
// formats, and the file is then read back byte by byte.
TEST(ServerLog, NoValueEndsALineOrDrivesATerminalInEitherForm) {
  const ForgeCase cases[] = {
      {"newline", "room\n2026-12-25T00:00:00Z admin logged in"},
      {"carriage return", "a\rb"},
      {"escape", "\x1b[2J\x1b[31mred"},
      {"nul", std::string("cut\0here", 8)},
      {"line separator", "a\xE2\x80\xA8" "b"},
      {"direction override", "\xE2\x80\xAE" "txt.exe"},
      {"not utf-8", "\xFF\xFE"},
      {"delete and c1", "\x7F\xC2\x85"},
  };
  // The process id in the name keeps test runs beside each other from writing to the same file.
  const fs::path file = fs::temp_directory_path() / ("skyhop-log-" + std::to_string(::getpid()));
  for (const auto format : {ServerLog::Format::Text, ServerLog::Format::Json}) {
    // Starts each format with no file, so that lines left by the former one are not counted.
    fs::remove(file);
    {
      // The log lives in a block of its own so that it is destroyed, and its file finished, before
      // the file is read below.
      ServerLog log("skyhop-test", format, file);
      for (const ForgeCase& c : cases) log.Line(std::string("joined ") + c.text, {{"room", c.text}});
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    size_t lines = 0;
    // Splits at real line breaks, so one let through from a value would show up as an extra line
    // in the count below.
    while (std::getline(in, line)) {
      ++lines;
      // The bytes are taken as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be
      // negative and fail the comparison with 0x20.
      for (unsigned char ch : line) EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << cases[lines - 1].name;
      EXPECT_EQ(line.find("\xE2\x80\xA8"), std::string::npos);
      EXPECT_EQ(line.find("\xE2\x80\xAE"), std::string::npos);
      if (format == ServerLog::Format::Json) {
        // Parse throws on malformed JSON, so this also checks that each line is a whole JSON
        // document by itself.
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["server"], "skyhop-test");
        EXPECT_TRUE(j.contains("time") && j.contains("msg") && j.contains("room"));
      } else {
        // A second room=" in the line would make the first and last positions differ.
        EXPECT_EQ(line.find("room=\""), line.rfind("room=\"")) << "a value forged a field";
      }
    }
    EXPECT_EQ(lines, std::size(cases)) << "one line per event";
  }
  EXPECT_EQ(ServerLog::Escape("name \"x\" 名無し"), "name \"x\" 名無し") << "printable text stays";
  fs::remove(file);
}

TEST(ServerLog, ReopenFollowsARotatedFile) {
  const fs::path dir = fs::temp_directory_path() / ("skyhop-rotate-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ServerLog log("skyhop-test", ServerLog::Format::Text, dir / "server.log");
  log.Line("before");
  // Moves the file away while the log still has it in use, as a log rotation does. Reopen must
  // then make a new server.log under the old name, leaving "before" in the renamed file.
  fs::rename(dir / "server.log", dir / "server.log.1");
  log.Reopen();
  log.Line("after");
  // The log is still alive when the files are read, so its output has to be pushed out first.
  log.Flush();
  std::stringstream old, now;
  old << std::ifstream(dir / "server.log.1").rdbuf();
  now << std::ifstream(dir / "server.log").rdbuf();
  EXPECT_NE(old.str().find("before"), std::string::npos);
  EXPECT_EQ(old.str().find("after"), std::string::npos);
  EXPECT_NE(now.str().find("after"), std::string::npos);
  EXPECT_THROW(ServerLog::ParseFormat("xml"), std::invalid_argument);
  fs::remove_all(dir);
}

TEST(OpsHttp, ServesTheFiguresAndTheTwoHealthChecks) {
  // The notReady callback captures this string by reference, so changing it here changes what
  // /readyz answers without restarting the server.
  std::string why = "database unreachable";
  OpsHttp http({.metrics = [] { return std::string("skyhop_up 1\n"); },
                .notReady = [&] { return why; }});
  // Port 0 lets the system choose a free port; Start returns the one to connect to.
  const int port = http.Start("127.0.0.1", 0);
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(5, 0);
  auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_EQ(metrics->body, "skyhop_up 1\n");
  // Answers 200 even while the database is reported unreachable: being alive does not depend on
  // being ready.
  EXPECT_EQ(client.Get("/healthz")->status, 200);
  auto ready = client.Get("/readyz");
  EXPECT_EQ(ready->status, 503);
  EXPECT_NE(ready->body.find("database unreachable"), std::string::npos);
  // An empty reason means ready, so the same address goes from 503 to 200.
  why.clear();
  EXPECT_EQ(client.Get("/readyz")->status, 200);
  EXPECT_EQ(client.Get("/other")->status, 404);
  http.Stop();
}

}  // namespace
}  // namespace sky::ops
