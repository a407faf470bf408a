/*
 * Plays climbs in the simulator and checks that their replays, fed to a fresh one, end in the same
 * state, then checks how replay files are kept on disk. Each parameterised case plays a plan,
 * confirms the run shows what the case is for, passes the replay through the codec and compares
 * JSON dumps of the two end states. The later tests cover which files survive repeated adds, the
 * refusal of a replay from another build, and the button that keeps a run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/text.h"
#include "played_run.h"
#include "platform/replay/replay_files.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/replay/build_id.h"
#include "platform/replay/replay_codec.h"
#include "shell/menu_controller.h"
#include "../support/case_name.h"
#include "harness/temp_dir.h"

namespace sky {
namespace {
using namespace test;

// Only the replay feeds the new simulator, so state that the recording fails to carry shows up as
// a difference in the dump.
std::string Replayed(const Replay& replay) {
  SimOptions o;
  o.scene = replay.scene;
  o.seed = replay.seed;
  Simulator sim(o, SimProgramParts());
  sim.PlayReplay(replay);
  return sim.Dump().dump(1);
}


// What a replay started in a fresh process can match of a run that came through the menu: the
// clock and every object of the climb's scene (the menu's kept-alive sound object is not there).
std::string SceneState(const std::string& dump, int firstSceneId) {
  const nlohmann::json d = nlohmann::json::parse(dump);
  nlohmann::json objects = nlohmann::json::array();
  // Ids under the replay's starting counter were handed out before the climb. With a first id of
  // 120, object 119 is dropped and 120 is kept.
  for (const auto& o : d["objects"])
    if (o["id"].get<int>() >= firstSceneId) objects.push_back(o);
  return nlohmann::json{{"scene", d["scene"]}, {"time", d["time"]}, {"frame", d["frame"]}, {"objects", objects}}.dump(1);
}

struct ReplayCase {
  RunPlan plan;
  // Called before the replay is compared, so a plan that no longer produces its situation fails
  // instead of passing without testing it.
  std::function<void(const Played&)> shows;  // what the run is an example of
  std::string name;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class ReplaysOfRuns : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplaysOfRuns, EndInTheStateTheRunEndedIn) {
  const ReplayCase& c = GetParam();
  const Played run = PlayRun(c.plan);
  ASSERT_FALSE(run.replay.frames.empty()) << "the run did not end within its cap";
  c.shows(run);
  // Through the file, as the game and the simulator keep it.
  const Replay replay = ReplayCodec::Decode(ReplayCodec::Encode(run.replay));
  EXPECT_EQ(replay.build, BuildId());
  const std::string again = Replayed(replay);
  if (c.plan.fromMenu) {
    EXPECT_EQ(SceneState(again, replay.start.nextObjectId), SceneState(run.dump, replay.start.nextObjectId));
  } else {
    // With no menu before the climb, both runs start alike, so the whole dump must match, ids
    // included.
    EXPECT_EQ(again, run.dump);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReplaysOfRuns,
    ::testing::Values(
        ReplayCase{{"TimeAttack", 5, false, 0.8, Zigzag},
                   [](const Played& p) { EXPECT_TRUE(p.touchedMob); EXPECT_GT(p.replay.score, 0); }, "Hit"},
        ReplayCase{{"TimeAttack", 3, false, 0.8, Zigzag},
                   [](const Played& p) { EXPECT_FALSE(p.touchedMob); EXPECT_LT(p.replay.Seconds(), 30.0); }, "Capture"},
        ReplayCase{{"TimeAttack", 3, true, 0.8, Zigzag},
                   [](const Played& p) { EXPECT_TRUE(p.hadCarrot); EXPECT_FALSE(p.hasCarrot); }, "CarrotGrab"},
        ReplayCase{{"TimeAttack", 2, false, 1.1, Zigzag, 700.0, true},
                   [](const Played& p) {
                     // Counters well past zero prove that the climb began mid-process, so the
                     // replay has to restore its start values.
                     EXPECT_GT(p.replay.start.frame, 100);
                     EXPECT_GT(p.replay.start.nextObjectId, 100);
                     // The class-wide values as the menu left them, all of them.
                     EXPECT_EQ(p.replay.shared, (std::map<std::string, int32_t>{{"alreadyLoadedEL", 1},
                                                                                {"alreadyLoadedTA", 1},
                                                                                {"canTouched", 0},
                                                                                {"charactorNum", 2}}));
                   },
                   "AfterTheMenu"},
        ReplayCase{{"EndLess", 4, false, 0.0, StandStill},
                   [](const Played& p) { EXPECT_GT(p.replay.Seconds(), 600.0); }, "TenMinuteEndless"}),
    test::CaseName());

TEST(ReplayFiles, KeepTheLastRunsAndEachModesBestAndRefuseAnotherBuild) {
  test::TempDir dir("replay");
  ReplayFiles files(dir.Path());
  Replay run;
  run.build = BuildId();
  run.scene = "TimeAttack";
  run.frames = {{0.02f, {}}};
  // Seven adds leave the five newest, 7, 2, 6, 4 and 3, so last-5 holds 3. The 9 has left that
  // list and survives only as the best.
  for (int score : {5, 9, 3, 4, 6, 2, 7}) {
    run.score = score;
    ASSERT_EQ(files.Add(run), "");
  }
  EXPECT_EQ(ReplayFiles::Read(files.Last()).score, 7);
  EXPECT_EQ(ReplayFiles::Read(files.Best("TimeAttack")).score, 9);
  EXPECT_EQ(ReplayFiles::Read(files.Dir() / "last-5.replay").score, 3);
  EXPECT_FALSE(std::filesystem::exists(files.Dir() / "last-6.replay"));
  const auto kept = files.KeepLast();
  ASSERT_TRUE(kept);
  EXPECT_EQ(ReplayFiles::Read(*kept).score, 7);

  // The build is the only thing changed since the last accepted run, so the refusal can come from
  // nothing else.
  run.build = "skyhop-0000000000000000";
  const std::filesystem::path other = dir.Path() / "other.replay";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before Read
  // opens the file.
  std::ofstream(other, std::ios::binary) << ReplayCodec::Encode(run);
  try {
    ReplayFiles::Read(other);
    FAIL() << "a replay of another build was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("made by build skyhop-0000000000000000"), std::string::npos) << e.what();
  }
}

// The result panel's small button copies the run just played to a kept file of its own.
TEST(ReplayFiles, TheResultPanelKeepsTheRunJustPlayed) {
  test::TempDir dir("keep");
  SimOptions o;
  o.scene = "TimeAttack";
  o.dataDir = dir.Path().string();
  o.seconds = 40;
  Simulator sim(o, SimProgramParts());
  // The click needs the result panel to be up by 39.5 s, and leaves half a second of the 40 for
  // the copy and the new label.
  std::istringstream script("39.5 click Keep Button\n");
  sim.SetScript(InputScript::Parse(script, o.dt));
  sim.Run();
  const ReplayFiles files(dir.Path());
  ASSERT_TRUE(std::filesystem::exists(files.Dir() / "kept-1.replay"));
  EXPECT_EQ(ReplayFiles::Read(files.Dir() / "kept-1.replay"), ReplayFiles::Read(files.Last()));
  EXPECT_EQ(sim.GetEngine().Find("Keep Button")->GetPart<Text>()->Value(), "保存済み");
}

}  // namespace
}  // namespace sky
