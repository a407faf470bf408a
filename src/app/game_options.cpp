/*
 * Turns the desktop game's arguments into a GameOptions. Describe is the single table of options,
 * tying each one and its help text to a field or to a lambda that fills fields. Parse and Usage
 * both build their CommandLine from it, so the help lists the same options that are accepted. The
 * mode is settled in steps: leading word, then options, then the check on --shot.
 */
#include "app/game_options.h"

#include <stdexcept>

#include "app/command_line.h"
#include "app/option_values.h"

namespace sky {

namespace {

constexpr const char* kUsage =
    "usage: skyhop [play] [options]      the game in a window\n"
    "       skyhop gallery [options]     every sprite frame with its name";

// The entries write through references to o, so o has to outlive the CommandLine; both callers
// declare it first.
void Describe(CommandLine& line, GameOptions& o) {
  line.Text("--scene", "NAME", "the first scene (default Menu)", o.scene);
  line.Value("--window", "WxH", "window size (default 540x960; the view keeps 9:16 inside it)",
             [&o](const std::string& t) {
               const Vector2 s = OptionValues::Size("--window", t);
               o.windowWidth = static_cast<int>(s.x);
               o.windowHeight = static_cast<int>(s.y);
             });
  line.Flag("--fullscreen", "fill the screen (F11 switches while playing)", o.fullscreen);
  line.Value("--screen", "WxH", "the screen the game logic measures in (default 1080x1920)",
             [&o](const std::string& t) { o.screen = OptionValues::Size("--screen", t); });
  line.Text("--data", "DIR", "the stored preferences' folder (default: the user's data folder)",
            o.dataDir);
  line.Value("--seed", "N", "the run's random seed (default: from the clock)",
             [&o](const std::string& t) { o.seed = OptionValues::Seed("--seed", t); });
  line.Value("--dt", "S", "a fixed frame time, 0.001 to 1, instead of the clock",
             [&o](const std::string& t) { o.dt = OptionValues::FrameTime("--dt", t); });
  line.Repeated("--window-shot", "N FILE.png", "after N frames save the window's picture and quit", 2,
                [&o](const std::vector<std::string>& all) {
                  // Reads only the last two values handed over: from 10 a.png 20 b.png it keeps 20
                  // and b.png. The minimum of 1 leaves 0 to mean that no picture is wanted.
                  o.windowShotFrame = OptionValues::WholeNumber("--window-shot", all[all.size() - 2], 1, 10'000'000);
                  o.windowShotFile = all.back();
                });
  line.Text("--replay", "FILE|last", "show a recorded run (last: the newest one) instead of playing", o.replayFile);
  line.Text("--shot", "FILE.png", "gallery: write the sheet of every sprite without a window", o.shotFile);
  line.Flag("--gallery", "the same as the word gallery", o.gallery);
  line.Folder("--scenes", "the scene files' folder (default: the project's scenes/)", o.scenesDir);
  line.Folder("--assets", "the assets' folder (default: the project's assets/)", o.assetsDir);
}

}  // namespace

std::string GameOptions::Usage() {
  // Only gives the entries something to bind to; no arguments are read into it.
  GameOptions o;
  CommandLine line("skyhop", kUsage);
  Describe(line, o);
  return line.Help();
}

GameOptions GameOptions::Parse(const std::vector<std::string>& args) {
  GameOptions o;
  std::vector<std::string> rest = args;
  // The mode word counts only as the first argument. It is taken off the copy, so for "gallery
  // --shot all.png" the option parser sees just the last two words.
  if (!rest.empty() && (rest[0] == "play" || rest[0] == "gallery")) {
    o.mode = rest[0] == "play" ? Mode::Play : Mode::Gallery;
    rest.erase(rest.begin());
  }
  CommandLine line("skyhop", kUsage);
  Describe(line, o);
  // A false result turns into Help and outranks --gallery. Otherwise the flag overrides the word,
  // so "play --gallery" ends in the gallery.
  if (!line.Parse(rest)) o.mode = Mode::Help;
  else if (o.gallery) o.mode = Mode::Gallery;
  // Comes after the mode is final, so the word and the flag both satisfy it.
  if (!o.shotFile.empty() && o.mode != Mode::Gallery)
    throw std::invalid_argument("--shot is for the gallery; pictures of a game run: skyhop-sim --shot T FILE.png");
  return o;
}

}  // namespace sky
