// The simulator: its input script, its options, and runs that replay byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "app/input_script.h"
#include "app/sim_options.h"
#include "app/simulator.h"
#include "platform/core/engine.h"
#include "shell/menu_controller.h"

namespace sky {
namespace {

const std::string kFixtures = std::string(SKYHOP_TEST_DIR) + "/fixtures";

SimOptions FixtureOptions() {
  SimOptions o;
  o.scenesDir = kFixtures + "/scenes";
  o.assetsDir = kFixtures + "/assets";
  o.scene = "Fixture";
  o.seconds = 2.0;
  return o;
}

std::string RunSim(const std::string& args) {
  const std::string cmd = std::string(SKYHOP_SIM) + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

TEST(InputScript, ReadsEveryEventKindAndExpandsSwipes) {
  std::istringstream in(
      "# a comment\n"
      "0.5 press 10 20\n"
      "0.6 move 11 21   # trailing comment\n"
      "0.7 release 12 22\n"
      "\n"
      "1 swipe 0 0 100 -100\n"
      "2 click Pause Button\n"
      "3 call SEController.ChangeVolume 0.5\n"
      "0.1 call MenuButton.Cancel\n");
  const auto script = InputScript::Parse(in, 0.1);
  const auto& e = script.Events();
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].kind, InputScript::Event::Kind::Call);  // sorted by time
  EXPECT_EQ(e[0].operation, "Cancel");
  EXPECT_EQ(e[4].kind, InputScript::Event::Kind::Press);
  EXPECT_DOUBLE_EQ(e[5].time, 1.1);  // the swipe's end comes a frame later
  EXPECT_EQ(e[6].kind, InputScript::Event::Kind::Release);
  EXPECT_EQ(e[6].position, (Vector2{100, -100}));
  EXPECT_EQ(e[7].target, "Pause Button");
  EXPECT_EQ(e[8].target, "SEController");
  EXPECT_EQ(e[8].arg, "0.5");
  EXPECT_EQ(e[8].line, 8);
}

TEST(InputScript, BrokenLinesNameTheirLineNumber) {
  for (const char* bad : {"x press 1 2", "1 jump", "1 press 1", "1 press 1 2 3", "1 call Nope",
                          "-1 press 1 2", "1 click", "1 swipe 1 2 3"}) {
    std::istringstream in(std::string("0 press 1 1\n# fine\n") + bad + "\n");
    try {
      InputScript::Parse(in, 0.1);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::invalid_argument& err) {
      EXPECT_NE(std::string(err.what()).find("input line 3"), std::string::npos) << err.what();
    }
  }
}

TEST(SimOptions, ParsesAndRejectsWithAClearMessage) {
  const auto o = SimOptions::Parse({"--scene", "EndLess", "--seed", "7", "--dt", "0.02", "--screen",
                                    "720x1280", "--character", "2", "--pref", "hasCarrot=bool:true",
                                    "--pref", "myName=string:名無し=x", "--offline"});
  EXPECT_EQ(o.scene, "EndLess");
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.screen, (Vector2{720, 1280}));
  EXPECT_EQ(o.character, 2);
  ASSERT_EQ(o.prefs.size(), 2u);
  EXPECT_EQ(o.prefs[1].value, "名無し=x");
  EXPECT_TRUE(o.offline);
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--seed"}, {"--dt", "0"}, {"--screen", "big"}, {"--character", "3"},
        {"--pref", "a=int:1.5"}, {"--pref", "a=bool:yes"}, {"--pref", "a=long:1"}, {"--frobnicate"}}) {
    EXPECT_THROW(SimOptions::Parse(bad), std::invalid_argument) << bad[0];
  }
}

TEST(Simulator, ClickRunsTheControlAndPrefsReachTheDump) {
  MenuController::charactorNum = 1;
  SimOptions o = FixtureOptions();
  o.prefs = {{"TABestScore", "int", "12"}, {"seVolume", "float", "0.9"}, {"myName", "string", "うさ"}};
  Simulator sim(o);
  std::istringstream script("0.5 click Squirrel Button\n");
  sim.SetScript(InputScript::Parse(script, o.dt));
  sim.Run();
  EXPECT_EQ(MenuController::GetCharactorNum(), 2);
  MenuController::charactorNum = 1;
  const auto d = sim.Dump();
  EXPECT_EQ(d["prefs"]["TABestScore"], 12);
  EXPECT_FLOAT_EQ(d["prefs"]["seVolume"].get<float>(), 0.9f);
  EXPECT_EQ(d["prefs"]["myName"], "うさ");
  EXPECT_EQ(d["frame"], 120);
}

TEST(Simulator, EventsThatNameNothingAreErrorsWithTheirLine) {
  for (const char* bad : {"0.1 click Nobody", "0.1 click Ground", "0.1 call Nothing.Run",
                          "0.1 call MenuController.Fly"}) {
    Simulator sim(FixtureOptions());
    std::istringstream script(std::string("# first\n") + bad + "\n");
    sim.SetScript(InputScript::Parse(script, 1.0 / 60));
    try {
      sim.Run();
      ADD_FAILURE() << "ran: " << bad;
    } catch (const std::runtime_error& err) {
      EXPECT_NE(std::string(err.what()).find("input line 2"), std::string::npos) << err.what();
    }
  }
}

TEST(Simulator, SameSeedInputAndFrameTimeGiveTheSameDumpByteForByte) {
  const std::string args = "--scenes " + kFixtures + "/scenes --assets " + kFixtures +
                           "/assets --scene Fixture --seconds 3 --seed 5 --input " + kFixtures +
                           "/input/fixture_tap.txt --dump -";
  const std::string first = RunSim(args);
  ASSERT_NE(first.find("\"scene\": \"Fixture\""), std::string::npos) << first;
  EXPECT_EQ(first, RunSim(args));
  EXPECT_NE(first, RunSim(args + " --dt 0.02"));
}

TEST(Simulator, ABrokenCommandLineSaysWhyAndHowToCallIt) {
  const std::string out = RunSim("--screen 10");
  EXPECT_NE(out.find("--screen"), std::string::npos);
  EXPECT_NE(out.find("usage: skyhop-sim"), std::string::npos);
}

}  // namespace
}  // namespace sky
