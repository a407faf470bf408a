// The leaderboards in the real scenes through the simulator, with the data store in the
// simulator's process (answers three frames after each call) or none at all (--offline):
// first visit, board columns and own rank, failures, the name field, and a new best posted
// from a Time Attack climb.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/data_dir.h"
#include "harness/cloud_process.h"
#include "../support/scene_lookup.h"
#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "servers/cloud/cloud_config.h"
#include "platform/cloud/data_store.h"
#include "platform/scene/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/input/input.h"
#include "platform/ui/screen_rect.h"
#include "services/board_scroll.h"
#include "services/ranking_controller.h"
#include "shell/pref_keys.h"
#include "servers/cloud/sql_store.h"
#include "servers/cloud/sqlite_connection.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kNoName = "名無し";

// One run of the game over a data folder that outlives it, so that a test can play several
// runs in turn as the same installation.
class GameRun {
 public:
  GameRun(const fs::path& data, const std::string& scene, std::vector<SimOptions::Pref> prefs = {},
          bool offline = false, const std::string& script = "", uint64_t seed = 1) {
    SimOptions o;
    o.scene = scene;
    o.dataDir = data.string();
    o.prefs = std::move(prefs);
    o.offline = offline;
    o.seed = seed;
    o.character = 1;
    o.prefs.push_back({keys::kTutorial, "bool", "true"});
    o.prefs.push_back({keys::kRuleTA, "bool", "true"});
    o.prefs.push_back({keys::kRuleEL, "bool", "true"});
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    if (!script.empty()) {
      std::istringstream in(script);
      sim_->SetScript(InputScript::Parse(in, o.dt));
    }
    sim_->Begin();
  }

  Engine& E() { return sim_->GetEngine(); }
  Prefs& P() { return E().GetPrefs(); }
  void Until(double seconds) { sim_->RunUntil(seconds); }
  void Frames(int n) { Until(E().Time() + (n + 0.5) / 60.0); }
  std::string Text(const std::string& path) { return FindObj(E(), path).GetPart<sky::Text>()->Value(); }
  int LogCount(const std::string& line) {
    const auto& lines = E().GetLog().Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // A query of the store's own, as the board would see it.
  std::vector<CloudObject> Board(const std::string& cls) {
    std::vector<CloudObject> got;
    bool done = false;
    E().GetCloud().Query(cls, "Score", [&](const std::optional<CloudFailure>& failure, std::vector<CloudObject> r) {
      EXPECT_FALSE(failure) << failure->message;
      got = std::move(r);
      done = true;
    });
    for (int i = 0; i < 20 && !done; ++i) Frames(1);
    EXPECT_TRUE(done);
    return got;
  }

 private:
  std::unique_ptr<Simulator> sim_;
};

class Leaderboard : public testing::Test {
 protected:
  // `others` records of other players with scores from `others` + 1 down to 2, and this
  // installation's own record "mine" with score 1, made straight in the store's file.
  std::vector<SimOptions::Pref> BoardWithOwnRecordLast(const std::string& cls, int others) {
    const cloud::CloudConfig config = cloud::CloudConfig::Load(sky::DataDir::Find().Classes());
    fs::create_directories(Data());
    cloud::SqlStore::Open((Data() / "cloud.sqlite").string(), config);  // makes the tables
    cloud::SqliteConnection db(Data() / "cloud.sqlite");
    db.Exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) INSERT INTO \"cls_" + cls +
                "\" (\"objectId\", \"owner\", \"createdAt\", \"updatedAt\", \"f_Score\", \"f_Name\") "
                "SELECT 'other' || i, 0, i, i, ? + 2 - i, 'p' || i FROM s",
            {int64_t{others}, int64_t{others}});
    db.Exec("INSERT INTO \"cls_" + cls + "\" (\"objectId\", \"owner\", \"createdAt\", \"updatedAt\", \"f_Score\", "
            "\"f_Name\") VALUES ('mine', 0, 0, 0, 1, 'me')", {});
    const bool ta = cls == "TAScore";
    return {{ta ? keys::kSavedTA : keys::kSavedEL, "bool", "true"},
            {ta ? keys::kTaRankingID : keys::kElRankingID, "string", "mine"},
            {keys::kLoadedTA, "bool", "true"},
            {keys::kLoadedEL, "bool", "true"},
            {keys::kMyName, "string", "me"}};
  }
  fs::path Data() const { return dir_.Path() / "data"; }

 private:
  TempDir dir_{"board"};
};

TEST_F(Leaderboard, FirstVisitCreatesBothRecordsNamelessWithZeroAndWritesTheFlags) {
  GameRun run(Data(), "Menu");
  run.Frames(10);
  for (const char* key : {keys::kLoadedTA, keys::kLoadedEL, keys::kSavedTA, keys::kSavedEL})
    EXPECT_TRUE(run.P().GetBool(key, false)) << key;
  EXPECT_EQ(run.P().GetString(keys::kMyName, ""), kNoName);
  EXPECT_FLOAT_EQ(run.P().GetFloat(keys::kSeVolume, 0), 0.9f);
  for (const auto& [cls, idKey] : {std::pair{"TAScore", keys::kTaRankingID}, std::pair{"ELScore", keys::kElRankingID}}) {
    const auto board = run.Board(cls);
    ASSERT_EQ(board.size(), 1u) << cls;
    EXPECT_EQ(board[0].ObjectId(), run.P().GetString(idKey, ""));
    EXPECT_EQ(board[0].Int("Score"), 0);
    EXPECT_EQ(board[0].String("Name"), kNoName);
  }
  EXPECT_EQ(run.Text("TA Board Names"), std::string(kNoName) + "\n\n\n");
  EXPECT_EQ(run.Text("TA Ranking Scores"), "0\n\n\n");
  // The boards are asked for once the records exist, so the own line has its place at once.
  for (const char* rank : {"TA My Rank", "EL Board My Rank"}) EXPECT_EQ(run.Text(rank), "1") << rank;
  EXPECT_TRUE(RankingController::GetTARanking(run.E()) && RankingController::GetELRanking(run.E()));

  // The next start keeps the volumes the player set and shows the boards from the cache.
  run.P().SetFloat(keys::kSeVolume, 0.3f);
  const std::string id = run.P().GetString(keys::kTaRankingID, "");
  GameRun again(Data(), "Menu");
  again.Frames(10);
  EXPECT_FLOAT_EQ(again.P().GetFloat(keys::kSeVolume, 0), 0.3f);
  EXPECT_EQ(again.P().GetString(keys::kTaRankingID, ""), id) << "no second record";
  EXPECT_EQ(again.Board("TAScore").size(), 1u);
  EXPECT_EQ(again.Text("TA Ranking Names"), std::string(kNoName) + "\n\n\n");
}

struct BoardCase {
  int others;
  int rank;
};

class LeaderboardRank : public Leaderboard, public testing::WithParamInterface<BoardCase> {};

// 150 records fit the store's page; with 1,200 the own record is beyond it and its rank
// comes from the server's count.
TEST_P(LeaderboardRank, ColumnsListTheFirstHundredAndTheOwnLineItsRank) {
  const BoardCase c = GetParam();
  GameRun run(Data(), "Menu", BoardWithOwnRecordLast("TAScore", c.others));
  run.Frames(2);
  FindObj(run.E(), "Ranking").GetComponent<RankingController>()->LoadTAScore();
  run.Frames(12);
  const std::string names = run.Text("TA Ranking Names");
  const std::string scores = run.Text("TA Board Scores");
  EXPECT_EQ(names, run.Text("TA Board Names"));
  std::string expectedNames, expectedScores;
  for (int i = 1; i <= 100; ++i) {
    expectedNames += "p" + std::to_string(i) + "\n\n\n";
    expectedScores += std::to_string(c.others + 2 - i) + "\n\n\n";
  }
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(scores, expectedScores);
  for (const char* rank : {"TA My Rank", "TA Board My Rank"}) EXPECT_EQ(run.Text(rank), std::to_string(c.rank));
  EXPECT_EQ(run.P().GetInt(keys::kMyTARank, 0), c.rank);
  EXPECT_EQ(run.P().GetString(keys::kTAName, ""), expectedNames);
  EXPECT_EQ(run.Text("TA My Name"), "me");
  EXPECT_TRUE(RankingController::GetTARanking(run.E()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LeaderboardRank, testing::Values(BoardCase{149, 150}, BoardCase{1199, 1200}));

// The full board is dragged like a phone's list, a whole entry at a time, and opens with the
// player's own entry in view when it lies beyond the first screen.
TEST_F(Leaderboard, TheFullBoardScrollsByDraggingAndOpensAtTheOwnEntry) {
  GameRun run(Data(), "Menu", BoardWithOwnRecordLast("TAScore", 59));  // own rank 60
  run.Frames(2);
  FindObj(run.E(), "Ranking").GetComponent<RankingController>()->LoadTAScore();
  run.Frames(12);
  SceneObject& panel = FindObj(run.E(), "TA Ranking");
  panel.SetActive(true);
  run.Frames(2);
  auto* scroll = panel.GetComponent<BoardScroll>();
  ASSERT_NE(scroll, nullptr);
  const int first = scroll->FirstShown();
  EXPECT_GT(first, 0) << "the own entry is beyond the first screen";
  const std::string shown = run.Text("TA Ranking Names");
  const size_t own = shown.find("\n\n\nme\n\n\n");
  ASSERT_NE(own, std::string::npos) << "the own entry is listed";
  int entriesBefore = 0;
  for (size_t at = shown.find("\n\n\n"); at != std::string::npos && at < own; at = shown.find("\n\n\n", at + 3))
    ++entriesBefore;
  EXPECT_LT(entriesBefore, 8) << "and on the first screen";
  const std::string scores = run.Text("TA Ranking Scores");
  EXPECT_EQ(scores.substr(0, scores.find('\n')), std::to_string(61 - first - 1)) << "the columns move together";
  // A drag downwards goes back up the board, to its top and no further; upwards, on.
  const Vector2 screen = run.E().Config().screen;
  const Vector2 from = ScreenRect::Resolve(FindObj(run.E(), "TA Ranking Names"), screen).Centre();
  auto drag = [&](float dy) {
    run.E().GetInput().Press(from);
    run.Frames(1);
    run.E().GetInput().Move({from.x, from.y + dy});
    run.Frames(1);
    run.E().GetInput().Release({from.x, from.y + dy});
    run.Frames(1);
  };
  drag(-900.0f);
  EXPECT_LT(scroll->FirstShown(), first);
  for (int i = 0; i < 10; ++i) drag(-900.0f);
  EXPECT_EQ(scroll->FirstShown(), 0);
  EXPECT_EQ(run.Text("TA Ranking Names").substr(0, 5), "p1\n\n\n");
  drag(400.0f);
  EXPECT_GT(scroll->FirstShown(), 0);
  const std::string names = run.Text("TA Ranking Names");
  EXPECT_EQ(names.substr(0, names.find('\n')), "p" + std::to_string(scroll->FirstShown() + 1));
}

TEST_F(Leaderboard, FailuresGoToTheDebugLogAndChangeNothingElse) {
  // A first visit with no store: both creations fail, no identifier is kept, the flags are
  // written all the same.
  {
    GameRun run(Data(), "Menu", {}, true);
    run.Frames(10);
    EXPECT_EQ(run.LogCount("失敗"), 2);
    EXPECT_EQ(run.LogCount("取得失敗"), 2);
    EXPECT_FALSE(run.P().GetBool(keys::kSavedTA, false));
    EXPECT_EQ(run.P().GetString(keys::kTaRankingID, ""), "");
    EXPECT_TRUE(run.P().GetBool(keys::kLoadedTA, false));
    EXPECT_FALSE(RankingController::GetTARanking(run.E()));
    // An empty board says it could not be reached (and the cache stays empty).
    for (const char* names : {"TA Ranking Names", "TA Board Names", "EL Ranking Names"})
      EXPECT_EQ(run.Text(names), RankingController::kUnreachable) << names;
    EXPECT_EQ(run.P().GetString(keys::kTAName, ""), "");
  }
  // A cached board stays as it is when its query fails, and the next trigger asks again.
  GameRun run(Data(), "Menu", {{keys::kTAName, "string", "a\n\n\n"}, {keys::kTAScore, "string", "7\n\n\n"},
                                {keys::kMyTARank, "int", "3"}}, true);
  run.Frames(2);
  EXPECT_EQ(run.Text("TA Ranking Names"), "a\n\n\n");
  auto& ranking = *FindObj(run.E(), "Ranking").GetComponent<RankingController>();
  for (int i = 0; i < 2; ++i) {
    ranking.LoadTAScore();
    run.Frames(4);
  }
  EXPECT_EQ(run.LogCount("取得失敗"), 2);
  EXPECT_EQ(run.Text("TA Ranking Names"), "a\n\n\n");
  EXPECT_EQ(run.Text("TA Board Scores"), "7\n\n\n");
  EXPECT_EQ(run.Text("TA My Rank"), "3");
  EXPECT_EQ(run.P().GetString(keys::kTAName, ""), "a\n\n\n");
}

TEST_F(Leaderboard, TheNameFieldRenamesBothRecordsAndAnEmptyNameBecomesNameless) {
  GameRun run(Data(), "Menu", {}, false,
              "0.5 click Settings Button\n"
              "1.0 type \"Settings Panel/Name Field\" タロウ\n"
              "2.0 type \"Settings Panel/Name Field\" \n");
  run.Until(0.9);
  EXPECT_EQ(run.Text("Name Shown"), kNoName);
  run.Until(1.5);
  EXPECT_EQ(run.P().GetString(keys::kMyName, ""), "タロウ");
  EXPECT_EQ(run.Text("Name Shown Light"), "タロウ");
  for (const char* own : {"TA My Name", "EL Board My Name"}) EXPECT_EQ(run.Text(own), "タロウ");
  for (const char* cls : {"TAScore", "ELScore"}) EXPECT_EQ(run.Board(cls).at(0).String("Name"), "タロウ") << cls;
  run.Until(2.5);
  EXPECT_EQ(FindObj(run.E(), "Settings Panel/Name Field").GetPart<InputField>()->Value(), kNoName);
  EXPECT_EQ(run.P().GetString(keys::kMyName, ""), kNoName);
  EXPECT_EQ(run.Text("Name Shown"), kNoName);
  EXPECT_EQ(run.Text("TA My Name"), kNoName);
  for (const char* cls : {"TAScore", "ELScore"}) EXPECT_EQ(run.Board(cls).at(0).String("Name"), kNoName) << cls;
}

TEST_F(Leaderboard, ANewBestInTimeAttackIsPostedAndTheNextMenuVisitQueriesAgain) {
  {
    GameRun menu(Data(), "Menu");
    menu.Frames(10);
  }
  std::ifstream in(Simulator::ProjectDir() / "tests/game/scripts/ta_climb.txt");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  GameRun climb(Data(), "TimeAttack", {}, false, script, 27);
  RankingController::alreadyLoadedTA(climb.E()) = true;  // as a visit of the menu in this run leaves it
  climb.Until(48.0);
  const int best = climb.P().GetInt(keys::kTABestScore, 0);
  ASSERT_GT(best, 0);
  EXPECT_FALSE(RankingController::GetTARanking(climb.E())) << "the posted best marks the board out of date";
  EXPECT_EQ(climb.Board("TAScore").at(0).Int("Score"), best);
  EXPECT_EQ(climb.Board("ELScore").at(0).Int("Score"), 0);

  climb.E().LoadScene("Menu");
  climb.Frames(3);
  EXPECT_EQ(climb.Text("TA Board Scores"), "0\n\n\n") << "the cache until the board is asked for";
  FindObj(climb.E(), "Ranking").GetComponent<RankingController>()->LoadTAScore();
  climb.Frames(8);
  EXPECT_EQ(climb.Text("TA Board Scores"), std::to_string(best) + "\n\n\n");
  EXPECT_EQ(climb.Text("TA My Score"), std::to_string(best));
  EXPECT_EQ(climb.Text("TA My Rank"), "1");
}

}  // namespace
}  // namespace sky::test
