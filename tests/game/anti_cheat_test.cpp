// The tamper warning: a changed protected value or an outside edit of the stored preferences
// shows the warning in place of the texts, once.
#include <gtest/gtest.h>

#include <fstream>

#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "game_harness.h"
#include "platform/guard/protected.h"
#include "platform/guard/tamper_guard.h"

namespace sky::test {
namespace {

// Drives the tamper warning at two levels: a small scene built as JSON and stepped through
// GameHarness, and the real menu run by Simulator. The fixture writes the scene and starts it, so
// its tests only tamper, step frames and compare which objects are active. The menu test depends
// on the order of its runs: one run leaves a store on disk, the test edits that file as text, and
// the last run starts on it.
json WarningScene() {
  json objects = json::array();
  objects.push_back(UiText("Warning", false));
  for (const char* name : {"Text1", "Text2", "Text3", "SettingText"}) objects.push_back(UiText(name));
  objects.push_back({{"name", "AntiCheat"},
                     {"components",
                      {{{"type", "AntiCheatController"},
                        {"fields",
                         {{"warnigObj", "Warning"},
                          {"text1Obj", "Text1"},
                          {"text2Obj", "Text2"},
                          {"text3Obj", "Text3"},
                          {"settingTextObj", "SettingText"}}}}}}});
  return {{"scene", "Menu"}, {"objects", objects}};
}

class AntiCheatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.WriteScene(WarningScene());
    game_.Start("Menu");
    game_.Frames(2);
  }
  bool Shown(const std::string& name) { return game_.E().Find(name)->ActiveInHierarchy(); }
  // Holds only while the warning and all four texts are exact opposites; once a test shows a text
  // again it has to check with Shown instead.
  void ExpectWarning(bool on) {
    EXPECT_EQ(Shown("Warning"), on);
    for (const char* name : {"Text1", "Text2", "Text3", "SettingText"}) EXPECT_EQ(Shown(name), !on) << name;
  }
  GameHarness game_;
};

TEST_F(AntiCheatTest, AChangedProtectedValueShowsTheWarningAtTheNextFrame) {
  const ProtectedInt height = 12;  // made while the engine's guard is current
  game_.Frames(3);
  ExpectWarning(false);
  ASSERT_TRUE(game_.E().GetGuard().TamperNewest());
  game_.Frames(1);
  ExpectWarning(true);
}

TEST_F(AntiCheatTest, AnOutsideEditOfTheStoreShowsItAndASecondReportChangesNothing) {
  game_.GetPrefs().SetInt("TABestScore", 3);
  // The unnamed stream is destroyed at the end of this statement, so the edit is on disk before
  // the next SetInt.
  std::ofstream(game_.GetPrefs().StorePath()) << "{\"edited\": true}";
  ::testing::internal::CaptureStderr();
  game_.GetPrefs().SetInt("TABestScore", 4);  // the next write finds the edit
  ::testing::internal::GetCapturedStderr();
  // No frame runs between the write and this check, so the warning has to come up within SetInt
  // itself.
  ExpectWarning(true);

  // The texts a later step showed again stay as they are; the warning stays.
  game_.E().Find("Text1")->SetActive(true);
  const ProtectedBool carrot = true;
  // Handling this second report like the first would hide Text1 again, which is why it was
  // switched on by hand.
  ASSERT_TRUE(game_.E().GetGuard().TamperNewest());
  game_.Frames(2);
  EXPECT_TRUE(Shown("Warning"));
  EXPECT_TRUE(Shown("Text1"));
}

// The real menu: a memory editor at work (twice), and a store edited between two runs.
SimOptions MenuRun(const std::string& dataDir) {
  SimOptions o;
  o.scene = "Menu";
  o.offline = true;
  o.seconds = 2.0;
  o.dataDir = dataDir;
  return o;
}

bool ActiveIn(Simulator& sim, const std::string& path) { return sim.GetEngine().Find(path)->ActiveInHierarchy(); }

TEST(AntiCheatMenu, TheWarningStandsInTheTitleAfterEitherKindOfTampering) {
  const TempDir dir("anticheat");
  {
    SimOptions o = MenuRun((dir.Path() / "tampered").string());
    // Both moments fall inside the 2.0 s run, the second with the warning already due.
    o.tampers = {1.0, 1.5};
    Simulator sim(o, SimProgramParts());
    sim.Run();
    EXPECT_TRUE(ActiveIn(sim, "Cheat Warning"));
    EXPECT_FALSE(ActiveIn(sim, "Title/Title Text"));
    EXPECT_FALSE(ActiveIn(sim, "Title/Title Sub"));
  }
  const std::string data = (dir.Path() / "edited").string();
  {
    SimOptions o = MenuRun(data);
    o.prefs = {{"TABestScore", "int", "12"}};
    Simulator sim(o, SimProgramParts());
    sim.Run();
    // The control: the same folder before the edit gives no warning.
    EXPECT_FALSE(ActiveIn(sim, "Cheat Warning"));
    EXPECT_TRUE(ActiveIn(sim, "Title/Title Text"));
  }
  const std::filesystem::path store = std::filesystem::path(data) / "prefs.json";
  std::string text;
  {
    std::ifstream in(store);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto at = text.find("12");
  // With no match, replace would throw on npos; stopping here gives a plain failure.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 2, "99");
  std::ofstream(store) << text;
  ::testing::internal::CaptureStderr();
  // Sets no prefs, unlike the run before, so 12 is not written again over the edited 99.
  Simulator sim(MenuRun(data), SimProgramParts());
  sim.Run();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ActiveIn(sim, "Cheat Warning"));
  EXPECT_FALSE(ActiveIn(sim, "Title/Title Text"));
}

}  // namespace
}  // namespace sky::test
