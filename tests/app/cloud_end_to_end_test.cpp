// The real programs together: skyhop-sim against a real skyhop-cloud on a loopback port, as
// one installation across two runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "harness/cloud_process.h"
#include "harness/temp_dir.h"

namespace sky::test {
namespace {

// Runs the simulator to its end and returns what it dumped. Its own output is discarded, so the
// exit status and the dump are all a test can judge by. Parsing does not throw: a missing or
// broken dump gives a discarded value, which is not an object.
nlohmann::json RunSim(const std::filesystem::path& settings, const std::string& args,
                      const std::filesystem::path& dump) {
  const std::string cmd = "SKYHOP_SETTINGS='" + settings.string() + "' " + SKYHOP_SIM + " " + args +
                          " --dump '" + dump.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(dump);
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(CloudEndToEnd, TheSimulatorKeepsItsRecordsOnTheRealServerAcrossRuns) {
  TempDir dir("e2e");
  CloudProcess server;
  server.Start({"--db", (dir.Path() / "cloud.sqlite").string(), "--settings", (dir.Path() / "none.json").string()});
  const std::filesystem::path settings = dir.Path() / "settings.json";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // first run reads it.
  std::ofstream(settings) << nlohmann::json{{"cloud", {{"applicationKey", kTestKey}}}}.dump();
  // All runs share this data directory and settings file, which is what makes them one
  // installation: the ids saved by the first are there for the second.
  const std::string common = "--scene Menu --data '" + (dir.Path() / "data").string() + "' --cloud http://127.0.0.1:" +
                             std::to_string(server.Port()) + " --pref tutorial=bool:true --pref ruleTA=bool:true";

  const nlohmann::json first = RunSim(settings, common + " --seconds 1.5", dir.Path() / "first.json");
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["prefs"]["savedTA"], true);
  EXPECT_EQ(first["prefs"]["savedEL"], true);
  EXPECT_EQ(first["prefs"]["cloudInstallationToken"], "(set)") << "the dump never shows the token";
  CloudClient client(server.Port());
  for (const char* cls : {"TAScore", "ELScore"}) {
    const Answer board = client.As("GET", std::string("/1/classes/") + cls + "?order=-Score");
    // Exactly one record on each board, and its id is the one the simulator saved in its prefs for
    // that board.
    ASSERT_EQ(board.body["results"].size(), 1u) << cls;
    EXPECT_EQ(board.body["results"][0]["Name"], "名無し");
    EXPECT_EQ(board.body["results"][0]["objectId"], first["prefs"][cls == std::string("TAScore") ? "taRankingID" : "elRankingID"]);
  }

  // The second run renames the player on the same records, then the server goes away and
  // the board's query fails quietly.
  std::ofstream(dir.Path() / "rename.txt") << "0.3 click Settings Button\n0.6 type \"Settings Panel/Name Field\" ハナコ\n";
  const nlohmann::json second = RunSim(
      settings, common + " --seconds 1.5 --input '" + (dir.Path() / "rename.txt").string() + "'", dir.Path() / "second.json");
  // An unchanged id shows that the new name went onto the old record; a second record would have
  // an id of its own.
  EXPECT_EQ(second["prefs"]["taRankingID"], first["prefs"]["taRankingID"]);
  EXPECT_EQ(client.As("GET", "/1/classes/TAScore?order=-Score").body["results"][0]["Name"], "ハナコ");
  EXPECT_EQ(client.As("GET", "/1/classes/ELScore?order=-Score").body["results"][0]["Name"], "ハナコ");
  // Stopped before the third run, which is still given the same address and so finds nobody there.
  server.Stop();

  std::ofstream(dir.Path() / "board.txt") << "0.3 click Time Attack Button\n";
  // RunSim also expects exit status 0, so losing the server must not make the simulator fail as a
  // program.
  const nlohmann::json third = RunSim(
      settings, common + " --seconds 1.5 --input '" + (dir.Path() / "board.txt").string() + "'", dir.Path() / "third.json");
  bool failed = false;
  // Stays true once one log line equals the message; the whole line must match.
  for (const auto& line : third["log"]) failed = failed || line == "取得失敗";
  EXPECT_TRUE(failed) << third["log"].dump();
}

}  // namespace
}  // namespace sky::test
