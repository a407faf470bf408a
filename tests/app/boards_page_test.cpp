// The public boards from the real skyhop-cloud: the JSON route and the page, read without any
// key or token, the page loaded in headless Chromium at a phone's and a desktop's width.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "harness/cloud_process.h"
#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/base/data_dir.h"
#include "servers/cloud/cloud_config.h"
#include "servers/cloud/sql_store.h"
#include "servers/cloud/sqlite_connection.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

// More than the 100 rows of one answer, so the cut shows; rank 120 lies beyond it and takes the
// around parameter to reach.
constexpr int kRecords = 150;
constexpr int kOwnRank = 120;

// Empty when neither path exists, on which the page test skips itself.
std::string Chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (fs::exists(p)) return p;
  return "";
}

// Each test gets its own database and server, so the requests one test spends against the server's
// limit do not count in the other.
class BoardsPage : public testing::Test {
 protected:
  void SetUp() override {
    // 150 records made straight in the store's file: "p1" first, a Japanese name second, and
    // the reader's own record "mine" at 120.
    const cloud::CloudConfig config = cloud::CloudConfig::Load(DataDir::Find().Classes());
    const std::string db = (dir_.Path() / "cloud.sqlite").string();
    // Opened for its effect on the file and dropped at once: the insert below needs the table
    // cls_TAScore to be there.
    cloud::SqlStore::Open(db, config);
    cloud::SqliteConnection direct(db);
    // i counts from 1 to 150 and the score is 1000 - i, so i is also the rank: 1 scores 999, 120
    // scores 880. The three bound values are, in order, the last i, the i whose objectId is 'mine'
    // and the i whose name is 'me'.
    direct.Exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) INSERT INTO \"cls_TAScore\" "
                "(\"objectId\", \"owner\", \"createdAt\", \"updatedAt\", \"f_Score\", \"f_Name\") "
                "SELECT CASE WHEN i = ? THEN 'mine' ELSE 'r' || i END, i, i, i, 1000 - i,"
                " CASE WHEN i = 2 THEN 'そらのうさぎ' WHEN i = ? THEN 'me' ELSE 'p' || i END FROM s",
                {int64_t{kRecords}, int64_t{kOwnRank}, int64_t{kOwnRank}});
    // The server starts after the rows are in. The settings path names a file the test does not
    // create.
    server_.Start({"--db", db, "--settings", (dir_.Path() / "none.json").string()});
    base_ = "http://127.0.0.1:" + std::to_string(server_.Port());
  }

  // Runs Chromium headless on `path` at `width` x 900 with `what` (--dump-dom, --screenshot=…);
  // its standard output.
  std::string Browse(const std::string& path, int width, const std::string& what) {
    // Numbered by run, so no run reads another's output or shares its browser profile.
    const fs::path out = dir_.Path() / ("out-" + std::to_string(++runs_));
    const std::string profile = (dir_.Path() / ("profile-" + std::to_string(runs_))).string();
    // The virtual time budget gives the page's script 3000 ms of the browser's own clock before
    // the result is taken. A browser that hangs is ended after 120 seconds with a non-zero status,
    // which fails the check below.
    std::string command = "timeout 120 '" + Chromium() + "' --headless --disable-gpu --disable-background-networking"
                          " --disable-component-update --disable-sync --no-first-run --user-data-dir='" + profile +
                          "' --window-size=" + std::to_string(width) + ",900 --virtual-time-budget=3000 " + what;
    if (geteuid() == 0) command += " --no-sandbox";  // root has no sandbox of its own
    command += " '" + base_ + path + "' > '" + out.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Declared before the server, so destroyed after it: the process goes before the directory that
  // holds its database.
  TempDir dir_{"boards-page"};
  CloudProcess server_;
  std::string base_;
  int runs_ = 0;
};

TEST_F(BoardsPage, TheJsonRouteNeedsNoTokenPagesAndFindsAPlayersNeighbourhood) {
  CloudClient anyone(server_.Port());
  const Answer top = anyone.Call("GET", "/1/boards/TAScore");
  ASSERT_EQ(top.status, 200) << top.body.dump();
  ASSERT_EQ(top.body["results"].size(), 100u);
  EXPECT_EQ(top.body["results"][0]["name"], "p1");
  EXPECT_EQ(top.body["results"][1]["name"], "そらのうさぎ");
  EXPECT_EQ(top.body["results"][99]["rank"], 100);
  const Answer around = anyone.Call("GET", "/1/boards/TAScore?limit=5&around=mine");
  // With a limit of 5 the asked record sits in the middle, at index 2, with two neighbours on
  // either side.
  ASSERT_EQ(around.status, 200) << around.body.dump();
  ASSERT_EQ(around.body["results"].size(), 5u);
  EXPECT_EQ(around.body["results"][2]["objectId"], "mine");
  EXPECT_EQ(around.body["results"][2]["rank"], kOwnRank);
  // 0 and 101 are refused with an error, not brought into range.
  EXPECT_EQ(anyone.Call("GET", "/1/boards/TAScore?limit=0").status, 400);
  EXPECT_EQ(anyone.Call("GET", "/1/boards/TAScore?limit=101").status, 400);
  EXPECT_EQ(anyone.Call("GET", "/1/boards/TAScore?around=nobody").status, 404);
  EXPECT_EQ(anyone.Call("GET", "/1/boards/Nope").status, 404);
  EXPECT_EQ(anyone.Call("POST", "/1/boards/TAScore", "{}").status, 405) << "read-only";
  // The page is cached, the caller still limited: a crowd from one address is turned away.
  int limited = 0;
  // Kept to the end of the test, since it uses up the caller's allowance and later requests could
  // get 429 too. Each comparison adds 0 or 1; the check asks for at least one refusal, so it does
  // not pin the exact limit.
  for (int i = 0; i < 100; ++i) limited += anyone.Call("GET", "/1/boards/TAScore").status == 429;
  EXPECT_GT(limited, 0);
  EXPECT_TRUE(anyone.Healthy());
}

TEST_F(BoardsPage, AReadablePageAtAPhonesAndADesktopsWidth) {
  if (Chromium().empty()) GTEST_SKIP() << "no Chromium here (the chromium package)";
  // Matches a row with or without the marks of the reader's own, so that every ranked row is
  // counted. The order of the attributes matters.
  const std::regex row("<tr( class=\"own\" id=\"me\")? data-rank=\"(\\d+)\">");
  for (const int width : {375, 1280}) {
    SCOPED_TRACE(width);
    const std::string dom = Browse("/boards/TAScore", width, "--dump-dom");
    int rows = 0;
    for (std::sregex_iterator it(dom.begin(), dom.end(), row), end; it != end; ++it) ++rows;
    EXPECT_EQ(rows, 100) << dom.substr(0, 2000);
    EXPECT_NE(dom.find("<td class=\"name\">そらのうさぎ</td>"), std::string::npos);
    EXPECT_NE(dom.find("タイムアタック"), std::string::npos);
    std::smatch m;
    // Both attributes must hold digits to match. The first group is the viewport's width, the
    // second the width of the layout: at 375 the layout must be over 125 and at most 375.
    ASSERT_TRUE(std::regex_search(dom, m, std::regex("data-viewport=\"(\\d+)\" data-layout-width=\"(\\d+)")))
        << "the page's script ran";
    EXPECT_LE(std::stoi(m[2]), std::stoi(m[1])) << "the board fits the width";
    EXPECT_GT(std::stoi(m[2]), std::stoi(m[1]) / 3) << "and is not squeezed";
  }
  // A player's link: their row among the neighbours, marked, in view on a phone.
  const std::string own = Browse("/boards/TAScore?around=mine", 375, "--dump-dom");
  // Matched as one piece of markup, so a change in the order of cells or attributes fails here
  // even if the page looks the same.
  EXPECT_NE(own.find("<tr class=\"own\" id=\"me\" data-rank=\"120\"><td class=\"rank\">120</td><td class=\"name\">me</td>"),
            std::string::npos)
      << own.substr(0, 2000);
  const fs::path shot = dir_.Path() / "phone.png";
  // The picture goes to the file, so the returned text is not used. The window is 375 x 900, which
  // makes the picture the first screen.
  Browse("/boards/TAScore?around=mine&limit=9", 375, "--screenshot='" + shot.string() + "'");
  SDL_Surface* s = IMG_Load(shot.string().c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  // Converted so that the bytes lie as red, green, blue, alpha whatever format the PNG was loaded
  // in; the loop below relies on that.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->w, 375);
  // The own row's gold (#ffcc3d) shows on the first screen.
  int gold = 0;
  for (int y = 0; y < rgb->h; ++y)
    for (int x = 0; x < rgb->w; ++x) {
      // Rows are stepped by pitch, as a surface may pad them beyond 4 bytes a pixel.
      const auto* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
      // Each channel may be off by up to 7: green 0xcc is 204, so 197 to 211 passes.
      gold += std::abs(p[0] - 0xff) < 8 && std::abs(p[1] - 0xcc) < 8 && std::abs(p[2] - 0x3d) < 8;
    }
  SDL_FreeSurface(rgb);
  // 375 * 20 is 7500 pixels, as much as twenty full lines of the picture, which a few stray gold
  // pixels would not reach.
  EXPECT_GT(gold, 375 * 20) << "the own row is in view";
}

}  // namespace
}  // namespace sky::test
