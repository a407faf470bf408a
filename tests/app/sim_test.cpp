// The simulator and the command lines: its input script, both programs' options and help, and
// runs that replay byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "../support/case_name.h"
#include "app/game_options.h"
#include "app/input_script.h"
#include "app/sim_options.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "platform/ui/text.h"
#include "shell/menu_controller.h"

namespace sky {
namespace {

// Exercises the simulator at two levels. Some tests call the parsers and the Simulator class
// directly, with FixtureOptions as the common starting point. Others start the built programs
// through RunCommand and search the text they print. Scripts go through InputScript::Parse and
// then SetScript before Run, so a malformed line fails while parsing, and a well-formed line that
// names something absent fails only during the run.
const std::string kFixtures = std::string(SKYHOP_TEST_DIR) + "/fixtures";

SimOptions FixtureOptions() {
  SimOptions o;
  o.scenesDir = kFixtures + "/scenes";
  o.assetsDir = kFixtures + "/assets";
  o.scene = "Fixture";
  o.seconds = 2.0;
  return o;
}

std::string RunCommand(const std::string& command) {
  // The parentheses make 2>&1 cover the whole command. Without them, in `program --help; echo
  // rc=$?` only the echo would be redirected and the program's error output would be lost.
  const std::string cmd = "(" + command + ") 2>&1";
  // The deleter closes the pipe and waits for the command, but its exit status is dropped; a test
  // that needs the status has the shell print it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

std::string RunSim(const std::string& args) { return RunCommand(std::string(SKYHOP_SIM) + " " + args); }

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
  // Press, move and release give three events, the swipe three more, the click one and the two
  // calls one each; comments and the blank line give none.
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[0].kind, InputScript::Event::Kind::Call);  // sorted by time
  EXPECT_EQ(e[0].operation, "Cancel");
  // Index 4 because the 0.1 call and the events at 0.5, 0.6 and 0.7 come before the swipe at 1.
  EXPECT_EQ(e[4].kind, InputScript::Event::Kind::Press);
  EXPECT_DOUBLE_EQ(e[5].time, 1.1);  // the swipe's end comes a frame later
  EXPECT_EQ(e[6].kind, InputScript::Event::Kind::Release);
  EXPECT_EQ(e[6].position, (Vector2{100, -100}));
  EXPECT_EQ(e[7].target, "Pause Button");
  EXPECT_EQ(e[8].target, "SEController");
  EXPECT_EQ(e[8].arg, "0.5");
  // Comment and blank lines count, and sorting leaves the number alone: this call is the eighth
  // line of the text though the ninth event.
  EXPECT_EQ(e[8].line, 8);
}

TEST(InputScript, BrokenLinesNameTheirLineNumber) {
  for (const char* bad : {"x press 1 2", "1 jump", "1 press 1", "1 press 1 2 3", "1 call Nope",
                          "-1 press 1 2", "1 click", "1 swipe 1 2 3", "1 press 0x10 5",
                          "1 press 1e300 0", "1e9 press 1 2", "nan press 1 2"}) {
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
  // The last --pref value has an equals sign of its own: only the first one ends the name, and the
  // value keeps the rest, `名無し=x`.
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
  // The first element spells out its type because the loop's element type is deduced from it; the
  // bare braces after it then convert to that type.
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--seed"}, {"--dt", "0"}, {"--screen", "big"}, {"--character", "3"},
        {"--pref", "a=int:1.5"}, {"--pref", "a=bool:yes"}, {"--pref", "a=long:1"}, {"--frobnicate"}}) {
    EXPECT_THROW(SimOptions::Parse(bad), std::invalid_argument) << bad[0];
  }
}

// A command line either program must refuse, and what its message must say.
struct BadCommandLine {
  const char* name;
  bool game;  // skyhop rather than skyhop-sim
  std::vector<std::string> args;
  const char* says;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the struct's namespace. Without it a failure would show the struct's raw bytes.
void PrintTo(const BadCommandLine& c, std::ostream* out) { *out << c.name; }

class CommandLines : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(CommandLines, NameTheOptionAndWhatItTakes) {
  const BadCommandLine& c = GetParam();
  try {
    if (c.game) GameOptions::Parse(c.args);
    else SimOptions::Parse(c.args);
    ADD_FAILURE() << "accepted";
  } catch (const std::invalid_argument& e) {
    // The table holds fragments, not whole messages, so wording around a fragment may change
    // without breaking a case.
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
  }
}

// Several rows sit just past a limit: 2147483648 is one more than the largest 32-bit int, and 1e39
// is above a float's 3.4e38. With a frame time of 1e-9, one simulated second would take a thousand
// million frames.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLines,
    ::testing::Values(
        BadCommandLine{"SeedBeyond64Bits", false, {"--seed", "1e30"}, "--seed: '1e30' is not a whole number"},
        BadCommandLine{"GameSeedLikewise", true, {"--seed", "1e30"}, "--seed: '1e30' is not a whole number"},
        BadCommandLine{"NegativeSeed", false, {"--seed", "-1"}, "--seed"},
        BadCommandLine{"IntInExponentForm", false, {"--pref", "x=int:1e3"}, "--pref x: '1e3' is not a whole number"},
        BadCommandLine{"IntInHex", false, {"--pref", "x=int:0x10"}, "--pref x: '0x10'"},
        BadCommandLine{"IntBeyond32Bits", false, {"--pref", "x=int:2147483648"}, "to 2147483647"},
        BadCommandLine{"FloatBeyondAFloat", false, {"--pref", "x=float:1e39"}, "beyond what a float holds"},
        BadCommandLine{"NumberWithTrailingText", false, {"--seconds", "5s"}, "--seconds: '5s' is not a number"},
        BadCommandLine{"NumberWithLeadingSpace", false, {"--dt", " 0.02"}, "--dt"},
        BadCommandLine{"FrameTimeThatNeverEnds", false, {"--dt", "1e-9"}, "--dt: 1e-9 is not from 0.001 to 1"},
        BadCommandLine{"GameFrameTimeLikewise", true, {"--dt", "1e-9"}, "--dt"},
        BadCommandLine{"ShotWithoutFile", false, {"--shot", "1"}, "--shot needs 2 values"},
        BadCommandLine{"MissingScenesFolder", false, {"--scenes", "/nonexistent"}, "--scenes: there is no folder /nonexistent"},
        BadCommandLine{"GameMissingScenesFolder", true, {"--scenes", "/nonexistent"}, "/nonexistent"},
        BadCommandLine{"GameWindowTooSmall", true, {"--window", "8x8"}, "--window"},
        BadCommandLine{"GameUnknownOption", true, {"--frobnicate"}, "--frobnicate"}),
    test::CaseName());

TEST(SimOptions, EveryNumberKeepsItsWholeValue) {
  // The seed is 2^64 - 1, which a double would round to 2^64, so this fails if the text is ever
  // read through floating point. The int is the lowest of 32 bits.
  const auto o = SimOptions::Parse({"--seed", "18446744073709551615", "--pref", "a=int:-2147483648",
                                    "--pref", "b=float:1e-40", "--shot", "1.5", "a.png", "--shot", "2", "b.png"});
  EXPECT_EQ(o.seed, 18446744073709551615u);
  EXPECT_EQ(o.prefs[0].IntValue(), -2147483648);
  EXPECT_GT(o.prefs[1].FloatValue(), 0.0f);  // a float's smallest values, not an error
  // 1e-40 is below the smallest normal float, about 1.2e-38, and survives only as a subnormal.
  EXPECT_LT(o.prefs[1].FloatValue(), 1e-39f);
  ASSERT_EQ(o.shots.size(), 2u);
  EXPECT_EQ(o.shots[1].file, "b.png");
  EXPECT_DOUBLE_EQ(o.shots[0].time, 1.5);
}

TEST(Programs, AnswerHelpWithTheirOptions) {
  for (const std::string program : {SKYHOP_SIM, SKYHOP_GAME}) {
    // The echo puts the program's exit status into the captured text, where the rc=0 check finds
    // it.
    const std::string out = RunCommand(program + " --help; echo rc=$?");
    EXPECT_NE(out.find("usage: "), std::string::npos) << out;
    EXPECT_NE(out.find("--seed N"), std::string::npos) << out;
    EXPECT_NE(out.find("--scenes DIR"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  }
}

TEST(Programs, NameAnInputThatIsNoFileAndAFolderWithoutScenes) {
  // The fixtures folder itself is passed as the input file, so the path exists but cannot be read
  // as text.
  EXPECT_NE(RunSim("--input " + kFixtures + " --seconds 0").find(kFixtures + ": cannot read: Is a directory"),
            std::string::npos);
  const std::string empty = kFixtures + "/input";  // a folder without scene files
  const std::string out = RunCommand(std::string(SKYHOP_GAME) + " --scenes " + empty);
  EXPECT_NE(out.find("--scenes " + empty + ": there is no scene file"), std::string::npos) << out;
}

TEST(Simulator, ClickRunsTheControlAndPrefsReachTheDump) {
  SimOptions o = FixtureOptions();
  o.prefs = {{"TABestScore", "int", "12"}, {"seVolume", "float", "0.9"}, {"myName", "string", "うさ"}};
  Simulator sim(o, SimProgramParts());
  std::istringstream script("0.5 click Squirrel Button\n");
  // The script gets the simulator's own frame time, which Parse uses to space the events of a
  // swipe.
  sim.SetScript(InputScript::Parse(script, o.dt));
  sim.Run();
  EXPECT_EQ(MenuController::GetCharactorNum(sim.GetEngine()), 2);
  const auto d = sim.Dump();
  // The preference was given as the text "12" with the type int; the dump must hold it as a JSON
  // number.
  EXPECT_EQ(d["prefs"]["TABestScore"], 12);
  // Compared as a float, since 0.9f widened to a double is not the double 0.9.
  EXPECT_FLOAT_EQ(d["prefs"]["seVolume"].get<float>(), 0.9f);
  EXPECT_EQ(d["prefs"]["myName"], "うさ");
  // The fixture's 2 seconds at the default frame time of 1/60 make 120 frames.
  EXPECT_EQ(d["frame"], 120);
}

TEST(Simulator, EventsThatNameNothingAreErrorsWithTheirLine) {
  for (const char* bad : {"0.1 click Nobody", "0.1 click Ground", "0.1 call Nothing.Run",
                          "0.1 call MenuController.Fly"}) {
    Simulator sim(FixtureOptions(), SimProgramParts());
    std::istringstream script(std::string("# first\n") + bad + "\n");
    // Parsing stays outside the try block: these lines are well formed, and the names can only be
    // looked up once the scene runs.
    sim.SetScript(InputScript::Parse(script, 1.0 / 60));
    try {
      sim.Run();
      ADD_FAILURE() << "ran: " << bad;
    } catch (const std::runtime_error& err) {
      EXPECT_NE(std::string(err.what()).find("input line 2"), std::string::npos) << err.what();
    }
  }
}

TEST(Simulator, TheDumpAndTheLogCarryBytesThatAreNoUtf8) {
  Simulator sim(FixtureOptions(), SimProgramParts());
  // Begin and RunUntil stand in for Run here, so that the test can reach into the started scene
  // before its frames pass.
  sim.Begin();
  sim.GetEngine().GetLog().Log("sprite sheet line 3: '\xFF\xFE' is no colour");
  sim.GetEngine().Find("Label")->GetPart<Text>()->SetValue("\xE3\x83");  // a character cut in half
  sim.RunUntil(0.1);
  std::string text;
  // nlohmann's dump throws on invalid UTF-8 by default, so the bad bytes must already be replaced
  // in what Dump returns.
  ASSERT_NO_THROW(text = sim.Dump().dump(1));
  // Each bad byte becomes the four characters \xFF, and JSON then escapes the backslash, hence two
  // backslashes in the raw string.
  EXPECT_NE(text.find(R"(line 3: '\\xFF\\xFE' is no colour)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("text": "\\xE3\\x83")"), std::string::npos);
}

TEST(Simulator, SameSeedInputAndFrameTimeGiveTheSameDumpByteForByte) {
  const std::string args = "--scenes " + kFixtures + "/scenes --assets " + kFixtures +
                           "/assets --scene Fixture --seconds 3 --seed 5 --input " + kFixtures +
                           "/input/fixture_tap.txt --dump -";
  const std::string first = RunSim(args);
  // Two identical error messages would also compare equal, so first make sure that the run
  // produced a dump.
  ASSERT_NE(first.find("\"scene\": \"Fixture\""), std::string::npos) << first;
  EXPECT_EQ(first, RunSim(args));
  // A changed frame time must show in the dump: 3 seconds are 150 frames at 0.02 and 180 at 1/60.
  EXPECT_NE(first, RunSim(args + " --dt 0.02"));
}

TEST(Simulator, ABrokenCommandLineSaysWhyAndHowToCallIt) {
  // A lone 10 has no second number, unlike the accepted form 720x1280.
  const std::string out = RunSim("--screen 10");
  EXPECT_NE(out.find("--screen"), std::string::npos);
  EXPECT_NE(out.find("usage: skyhop-sim"), std::string::npos);
}

}  // namespace
}  // namespace sky
