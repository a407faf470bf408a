/*
 * Turns the simulator's command-line words into a SimOptions. Describe is the one table of
 * options: it binds each to a field, or to a lambda that checks the text before storing it. Parse
 * runs the arguments through that table, and Usage builds the same table on a throwaway object to
 * get the help text, so the help and the accepted options stay in step. Text that fails a check
 * here ends the parse with std::invalid_argument.
 */
#include "app/sim_options.h"

#include <algorithm>
#include <stdexcept>

#include "app/command_line.h"
#include "app/option_values.h"

namespace sky {

namespace {

// A day is 86400 seconds; the limit holds for the run length and for --shot and --tamper times
// alike.
constexpr double kMaxSeconds = 24 * 3600;
constexpr const char* kUsage =
    "usage: skyhop-sim [options]\n"
    "Runs a scene headless with a fixed frame time, a seed and scripted input, and writes the\n"
    "state of the world as JSON.";

SimOptions::Pref ReadPref(const std::string& text) {
  const auto eq = text.find('=');
  // The colon is looked for after the '=', so a key may contain colons and a value may contain
  // both signs: "a:b=string:x:y" gives key "a:b", kind "string" and value "x:y". An empty value
  // passes this split, an empty key does not.
  const auto colon = text.find(':', eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos)
    throw std::invalid_argument("--pref: expected KEY=KIND:VALUE, not '" + text + "'");
  SimOptions::Pref p{text.substr(0, eq), text.substr(eq + 1, colon - eq - 1), text.substr(colon + 1)};
  if (p.kind != "int" && p.kind != "float" && p.kind != "bool" && p.kind != "string")
    throw std::invalid_argument("--pref " + p.key + ": kind must be int, float, bool or string");
  if (p.kind == "bool" && p.value != "true" && p.value != "false")
    throw std::invalid_argument("--pref " + p.key + ": a bool is true or false");
  // The numbers are thrown away; the calls are made for their exceptions, so that a bad number
  // stops the parse instead of surfacing when the preference is written.
  if (p.kind == "int") p.IntValue();
  if (p.kind == "float") p.FloatValue();
  return p;
}

// The options, bound to `o`.
void Describe(CommandLine& line, SimOptions& o) {
  line.Text("--scene", "NAME", "the first scene (default Menu)", o.scene);
  line.Text("--data", "DIR", "the stored preferences' folder (default: a fresh temporary one)",
            o.dataDir);
  line.Value("--seed", "N", "the run's random seed (default 1)",
             [&o](const std::string& t) { o.seed = OptionValues::Seed("--seed", t); });
  line.Value("--dt", "S", "the fixed frame time, 0.001 to 1 (default 1/60)", [&o](const std::string& t) {
    o.dt = OptionValues::FrameTime("--dt", t);
  });
  line.Value("--seconds", "S", "how long the run lasts, up to a day (default 10)",
             [&o](const std::string& t) { o.seconds = OptionValues::Number("--seconds", t, 0, kMaxSeconds); });
  line.Value("--screen", "WxH", "the screen the game measures in (default 1080x1920)",
             [&o](const std::string& t) { o.screen = OptionValues::Size("--screen", t); });
  line.Text("--replay", "FILE", "play a recorded run (its scene, seed and frames) instead of a scene", o.replayFile);
  line.Text("--input", "FILE|-", "the input script (- reads it from stdin)", o.inputFile);
  line.Value("--character", "1|2", "the selected climber: 1 rabbit, 2 squirrel", [&o](const std::string& t) {
    if (t != "1" && t != "2") throw std::invalid_argument("--character: 1 (rabbit) or 2 (squirrel)");
    // The check above leaves only one-character texts, so '2' - '0' gives 2.
    o.character = t[0] - '0';
  });
  line.Repeated("--pref", "KEY=KIND:VALUE", "(repeatable) a stored preference before the start (int, float, bool, string)",
                1, [&o](const std::vector<std::string>& all) {
                  for (const std::string& t : all) o.prefs.push_back(ReadPref(t));
                });
  line.Text("--dump", "FILE|-", "write the world's state as JSON at the end (- for stdout)", o.dumpFile);
  line.Flag("--offline", "no service is reachable", o.offline);
  line.Flag("--build-id", "print the build id (the code and the data folder's scenes and assets) and stop",
            o.buildId);
  line.Text("--cloud", "URL", "a data store server (default: one in this process)", o.cloudUrl);
  line.Value("--ads", "fill|empty|fail", "what ad loads get (default fill)", [&o](const std::string& t) {
    if (t != "fill" && t != "empty" && t != "fail") throw std::invalid_argument("--ads: fill, empty or fail");
    o.ads = t;
  });
  line.Repeated("--shot", "T FILE.png", "(repeatable) a picture of the frame at T seconds", 2,
                [&o](const std::vector<std::string>& all) {
                  // Both words of each --shot arrive in one flat list: two shots make four
                  // strings, with times at 0 and 2 and files at 1 and 3.
                  for (size_t i = 0; i < all.size(); i += 2)
                    o.shots.push_back({OptionValues::Number("--shot", all[i], 0, kMaxSeconds), all[i + 1]});
                });
  line.Repeated("--tamper", "T", "(repeatable) at T seconds, change the stored bytes of one protected value", 1,
                [&o](const std::vector<std::string>& all) {
                  for (const std::string& t : all) o.tampers.push_back(OptionValues::Number("--tamper", t, 0, kMaxSeconds));
                  // The simulator walks this list with a single index and stops at the first time
                  // not yet due, so "--tamper 5 --tamper 2" must become 2, 5.
                  std::sort(o.tampers.begin(), o.tampers.end());
                });
  line.Folder("--scenes", "the scene files' folder (default: the project's scenes/)", o.scenesDir);
  line.Folder("--assets", "the assets' folder (default: the project's assets/)", o.assetsDir);
}

}  // namespace

int32_t SimOptions::Pref::IntValue() const {
  // The bounds passed to WholeNumber are those of int32_t, so the cast cannot lose digits.
  return static_cast<int32_t>(OptionValues::WholeNumber("--pref " + key, value, INT32_MIN, INT32_MAX));
}

float SimOptions::Pref::FloatValue() const { return OptionValues::Float("--pref " + key, value); }

std::string SimOptions::Usage() {
  SimOptions o;
  CommandLine line("skyhop-sim", kUsage);
  Describe(line, o);
  return line.Help();
}

SimOptions SimOptions::Parse(const std::vector<std::string>& args) {
  SimOptions o;
  CommandLine line("skyhop-sim", kUsage);
  // The table's lambdas hold references to `o`, so `o` is declared before `line` and has to
  // outlive it.
  Describe(line, o);
  o.help = !line.Parse(args);
  return o;
}

}  // namespace sky
