/*
 * Draws the game's screens at several window shapes and writes an HTML page that shows them side
 * by side. Screens lists what to open and which moments to catch; Render takes each screen at each
 * shape, clears old pictures, runs the game, and checks the files that come out. Scripted screens
 * use the simulator's timed shots, while climbs and the battle are played by play-test players
 * with a MomentShot as the engine's renderer. Failures are gathered as text and do not stop the
 * rest; Main turns them into its exit code.
 */
#include "app/screen_gallery.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>

#include <SDL_image.h>

#include "app/command_line.h"
#include "app/device_pair_runner.h"
#include "app/input_script.h"
#include "app/moment_shot.h"
#include "app/simulator.h"
#include "battle/mu_camera_controller.h"
#include "battle/mu_player_controller.h"
#include "climb/ta_camera_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "playtest/blind_player.h"
#include "playtest/careful_player.h"
#include "playtest/climbing_run.h"
#include "playtest/player_hand.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// Every frame lasts one physics step, so a climb plays as it does at 50 frames a second.
constexpr double kFrameTime = 0.02;
// A scripted run goes on this long, five frames, after its last picture is due, so that rounding
// in the clock cannot end it just before.
constexpr double kAfterLastMoment = 0.1;

// The menu's sky: day, the cross-fade into the dark night, and the dark night.
const std::vector<ScreenGallery::Moment> kMenuSky = {{"day", 4}, {"dusk", 115}, {"night", 134}};

// Stored values of a player who has been through the tutorial and the rules, so that these do not
// cover the screen to be shown. Values in `more` are added at the end.
std::vector<SimOptions::Pref> Seen(std::vector<SimOptions::Pref> more = {}) {
  std::vector<SimOptions::Pref> prefs = {{"tutorial", "bool", "true"},
                                         {"ruleTA", "bool", "true"},
                                         {"ruleEL", "bool", "true"},
                                         {"ruleRW", "bool", "true"}};
  prefs.insert(prefs.end(), more.begin(), more.end());
  return prefs;
}

// A screen of the menu opened at each of the sky's three times: its button at T, a picture at
// T + 2.5, and the way back before the next.
std::string AtEachSky(const std::string& open, const std::string& back) {
  std::ostringstream s;
  for (const auto& m : kMenuSky) {
    // For the dusk at 115 this gives a click at 112.5, the picture at 115 and the way back at
    // 115.5, well before the night's click at 131.5.
    s << m.time - 2.5 << " click " << open << "\n";
    if (!back.empty()) s << m.time + 0.5 << " click " << back << "\n";
  }
  return s.str();
}

// ---- moments of played screens ----

const TACameraController* CameraOf(Engine& e) {
  // Null when the scene has no such object or the object has no such component; the tests below
  // take that as "not yet".
  SceneObject* camera = e.Find("Main Camera");
  return camera ? camera->GetComponent<TACameraController>() : nullptr;
}

// The clock is a sum of many small steps and may stand a hair under the time asked for, so a
// millionth of a second is allowed. The empty text makes the index show the time instead.
ScreenGallery::Moment At(std::string label, double time) {
  return {std::move(label), time, [time](Engine& e) { return e.Time() + 1e-6 >= time; }, "", 0};
}

// The view of a climb still under way has risen to `y` (the finish's sweep does not count).
ScreenGallery::Moment ViewAt(std::string label, float y, double latest) {
  // For a played moment the time field is not when the picture is taken but how long to wait for
  // it; Latest takes the largest of them as the run's limit.
  return {std::move(label), latest,
          [y](Engine& e) {
            const TACameraController* camera = CameraOf(e);
            return camera && !camera->IsReady() && camera->Object().Position().y >= y;
          },
          "the view at " + std::to_string(static_cast<int>(y)), 0};
}

// The view of a climb under way has come down after a fall above `y` and is at rest again.
ScreenGallery::Moment ViewDownAt(std::string label, float y, double latest) {
  auto comingDown = std::make_shared<bool>(false);
  return {std::move(label), latest,
          [y, comingDown](Engine& e) {
            const TACameraController* camera = CameraOf(e);
            if (!camera || camera->IsReady() || camera->Object().Position().y < y) return false;
            // The small margin keeps float rounding in a view at rest from counting as a move
            // down.
            const bool down = camera->High() < camera->CameraPos() + TACameraController::kViewOffset - 1e-3f;
            if (down) *comingDown = true;
            return *comingDown && !down;
          },
          "the view come down after a fall above " + std::to_string(static_cast<int>(y)), 0};
}

// `name` shows on the screen of the scene `scene`.
ScreenGallery::Moment Showing(std::string label, std::string scene, std::string name, double latest,
                              int device = 0) {
  const std::string what = name + " shows";
  return {std::move(label), latest,
          [scene, name](Engine& e) {
            // The scene is checked first because names repeat: "Result Panel" is looked for both
            // in TimeAttack and in Multi.
            if (e.ActiveSceneName() != scene) return false;
            SceneObject* o = e.Find(name);
            // An object can be in the scene long before it is shown, so being found is not enough.
            return o && o->ActiveInHierarchy();
          },
          what, device};
}

// A battle's reveal has panned up to the lower climber and pauses there before it goes on.
ScreenGallery::Moment Revealing(std::string label, double latest, int device = 0) {
  return {std::move(label), latest,
          [](Engine& e) {
            if (e.ActiveSceneName() != "Multi") return false;
            // The cast gives null for a null camera as well as for one of another class, so the
            // one test below covers both.
            const auto* camera = dynamic_cast<const MUCameraController*>(CameraOf(e));
            return camera && camera->IsReady() && camera->IsSkiped() && !camera->TillPlayer1() &&
                   !camera->TillPlayer2() && !camera->Once();
          },
          "the reveal's pause at the lower climber", device};
}

// What is wrong with a picture that should be there at the shape's size; empty when nothing.
std::string CheckPicture(const std::string& file, const ScreenGallery::Shape& shape) {
  // Render deletes the old file before the run, so a picture found here was written by this run.
  SDL_Surface* picture = IMG_Load(file.c_str());
  if (!picture) return "no picture was written";
  const bool right = picture->w == static_cast<int>(shape.width) && picture->h == static_cast<int>(shape.height);
  const std::string size = std::to_string(picture->w) + "x" + std::to_string(picture->h);
  SDL_FreeSurface(picture);
  return right ? std::string() : "the picture is " + size + ", not " + shape.name;
}

// Goes character by character, so an ampersand it has just written is not escaped again: "a<b"
// becomes "a&lt;b".
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

}  // namespace

// The name has to stay the width and height joined by an x: it goes into file names and the page's
// heading, and RenderBattle passes it as the --screen value.
const std::vector<ScreenGallery::Shape>& ScreenGallery::Shapes() {
  static const std::vector<Shape> shapes = {
      {"1080x1920", 1080, 1920},  // a phone, 9:16
      {"1080x2400", 1080, 2400},  // a tall phone
      {"1536x2048", 1536, 2048},  // a tablet, 3:4
      {"1920x1080", 1920, 1080},  // a desktop window, 16:9
  };
  return shapes;
}

// The list's order is the order on the page. Names and labels become file names, so two screens
// with the same name, or two moments of one screen with the same label, would overwrite each
// other's pictures.
std::vector<ScreenGallery::Screen> ScreenGallery::Screens() {
  // Fills in what the plain screens share. Screens that differ change all.back() right after their
  // push_back, so such a line must stay directly below its entry.
  auto at = [](std::string name, std::string scene, std::string title, std::vector<Moment> moments,
               std::string script = "") {
    Screen s;
    s.name = std::move(name);
    s.scene = std::move(scene);
    s.title = std::move(title);
    s.moments = std::move(moments);
    s.script = std::move(script);
    s.prefs = Seen();
    return s;
  };
  std::vector<Screen> all;
  all.push_back(at("menu", "Menu", "the main menu and its parade, from day to dark night", kMenuSky));
  all.push_back(at("menu-timeattack", "Menu", "Time Attack chosen: the best score and the character pick",
                   kMenuSky, AtEachSky("Time Attack Button", "Cancel Button")));
  all.push_back(at("menu-endless", "Menu", "Endless chosen: the chest's eagle comes too", kMenuSky,
                   AtEachSky("Endless Button", "Cancel Button")));
  all.push_back(at("menu-battle", "Menu", "the battle sub-menu", kMenuSky, AtEachSky("Battle Button", "Back Button")));
  all.push_back(at("menu-settings", "Menu", "the settings: volumes at their ends, a long name", {{"open", 3}},
                   "1.5 click Settings Button\n2 type \"Name Field\" あいうえおかきくけこさしす\n"));
  all.back().prefs = Seen({{"loadedTA", "bool", "true"}, {"bgmVolume", "float", "0"}, {"seVolume", "float", "1"}});
  all.push_back(at("menu-rules", "Menu", "the rules the first time a mode is chosen", {{"timeattack", 3}},
                   "1 click Time Attack Button\n"));
  // Replaces the usual values instead of adding to them: with the rule flags missing, the rules
  // come up.
  all.back().prefs = {{"tutorial", "bool", "true"}};
  all.push_back(at("menu-ranking", "Menu", "a mode's board and the full board", {{"board", 3.5}, {"full", 5}},
                   "1 click Time Attack Button\n4 click TA Board Panel\n"));
  all.back().online = true;
  all.push_back(at("menu-ad", "Menu", "the rewarded ad behind the chest, over the whole screen",
                   {{"shown", 4}}, "0.5 click Endless Button\n2 click Chest Tap\n"));
  all.back().online = true;
  all.push_back(at("menu-tamper", "Menu", "the tamper warning coming while a mode's screen is open",
                   {{"mode", 2}, {"warning", 4}}, "1 click Time Attack Button\n"));
  // Between the two pictures, at 2 and 4 seconds, so one is taken before the tampering and one
  // after.
  all.back().tampers = {3.0};
  all.push_back(at("timeattack", "TimeAttack",
                   "a Time Attack run left standing: countdown, play, pause, the last seconds, the result",
                   {{"countdown", 1.5}, {"play", 8}, {"paused", 13}, {"late", 31}, {"result", 37}},
                   "12 click Pause Button\n14 click Resume Button\n"));
  all.push_back(at("endless", "EndLess", "an Endless run left standing, with the squirrel",
                   {{"countdown", 1.5}, {"play", 10}, {"later", 30}, {"end", 60}}));
  all.back().character = 2;
  all.push_back(at("tutorial", "Tutorial", "the tutorial's hints", {{"start", 2}, {"hint", 5}, {"later", 12}}));
  all.back().prefs = {};
  // Climbs played by a play-test climber whom nothing knocks out (small enemies pass through it,
  // and each big eagle takes a carrot instead), so that it reaches the heights of every sky.
  all.push_back(at("timeattack-climb", "TimeAttack",
                   "a Time Attack run climbed: day, the dusk it reaches by the end, the finish",
                   {At("day", 10), ViewAt("dusk", 80, 30), ViewAt("latest", 88, 32),
                    Showing("result", "TimeAttack", "Result Panel", 50)}));
  all.back().play = Play::Climbing;
  // Above about 270 enemies come every second and a careful climber would wait for minutes, so
  // this one waits only for those that could end the run (none) and flies through the rest. It
  // drops through a platform once in the dark night's fade, where the view comes down.
  all.push_back(at("endless-climb", "EndLess",
                   "an Endless run climbed with the squirrel: day, the night fading in, the night, the dark "
                   "night fading in, the view come down after a drop in it, the dark night with its moon",
                   {At("day", 12), ViewAt("dusk", 245, 120), ViewAt("night", 265, 120),
                    ViewAt("darkfade", 390, 120), ViewDownAt("fallen", 395, 120), ViewAt("darknight", 440, 120)}));
  all.back().play = Play::Climbing;
  all.back().character = 2;
  all.back().bold = true;
  // A little above the 395 that the "fallen" moment asks for.
  all.back().dropOnceAbove = 398.0f;
  // A random battle: device 1 searches first and waits, device 2 comes 5.5 s later.
  all.push_back(at("battle", "Menu",
                   "a random battle on two devices: waiting, the opponent found, the countdown, the climb, "
                   "the reveal, the result on each device",
                   {Showing("waiting", "Menu", "Waiting Text Random", 6), Showing("found", "Menu", "Finding Text Random", 12), Showing("countdown", "Multi", "Count Down", 20),
                    ViewAt("climb", 20, 60), Revealing("reveal", 90),
                    Showing("result-1p", "Multi", "Result Panel", 100),
                    Showing("result-2p", "Multi", "Result Panel", 100, 1)}));
  // Devices count from 0 here, so the last moment's 1 means the second device; the others leave it
  // at 0.
  all.back().play = Play::Battle;
  return all;
}

// The one place where a picture's name is made, for example "menu-day-1080x1920.png". Rendering,
// checking and the page all call it, so they agree on the file.
std::string ScreenGallery::FileName(const Screen& screen, const Moment& moment, const Shape& shape) {
  return screen.name + "-" + moment.label + "-" + shape.name + ".png";
}

ScreenGallery::ScreenGallery(fs::path outDir, std::string scenesDir, std::string assetsDir, SimParts parts)
    : outDir_(std::move(outDir)), scenesDir_(std::move(scenesDir)), assetsDir_(std::move(assetsDir)),
      parts_(std::move(parts)) {}

// Looks for the flag anywhere among the arguments; the simulator's main asks this before it parses
// its own options.
bool ScreenGallery::Wanted(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--gallery") != args.end();
}

const char* ScreenGallery::Usage() {
  return "       skyhop-sim --gallery DIR [--scenes DIR] [--assets DIR]\n"
         "                  pictures of every screen on every screen shape, with DIR/index.html\n";
}

// Returns 0 after help or when every picture is right, and 1 when there are problems, which go to
// stderr. A missing folder is thrown as std::invalid_argument, which main turns into exit code 2.
int ScreenGallery::Main(const std::vector<std::string>& args, const SimParts& parts) {
  std::string out, scenes, assets;
  CommandLine line("skyhop-sim", std::string("usage:\n") + Usage());
  line.Text("--gallery", "DIR", "where the pictures and index.html go", out);
  line.Folder("--scenes", "the scene files' folder (default: the project's scenes/)", scenes);
  line.Folder("--assets", "the assets' folder (default: the project's assets/)", assets);
  if (!line.Parse(args)) {
    std::fputs(line.Help().c_str(), stdout);
    return 0;
  }
  if (out.empty()) throw std::invalid_argument("--gallery: the folder to write the pictures to");
  const std::vector<std::string> problems = ScreenGallery(out, scenes, assets, parts).Render(std::cout);
  for (const std::string& p : problems) std::fprintf(stderr, "skyhop-sim gallery: %s\n", p.c_str());
  if (!problems.empty()) return 1;
  std::printf("skyhop-sim gallery: every screen written to %s/index.html\n", out.c_str());
  return 0;
}

// A screen that fails does not stop the others: its problem is noted and the loop goes on. The
// page is written in any case, so what did work can be looked at.
std::vector<std::string> ScreenGallery::Render(std::ostream& progress) const {
  std::vector<std::string> problems;
  fs::create_directories(outDir_);
  const std::vector<Screen> screens = Screens();
  for (const Screen& screen : screens) {
    for (const Shape& shape : Shapes()) {
      for (const Moment& m : screen.moments) {
        // Without this a picture left from an earlier run would pass the check below. A file that
        // is not there is no problem, so the error is dropped.
        std::error_code ignored;
        fs::remove(outDir_ / FileName(screen, m, shape), ignored);
      }
      progress << "gallery: " << screen.name << " on " << shape.name << "\n" << std::flush;
      try {
        switch (screen.play) {
          case Play::Scripted: RenderScripted(screen, shape, problems); break;
          case Play::Climbing: RenderClimbing(screen, shape, problems); break;
          case Play::Battle: RenderBattle(screen, shape, problems); break;
        }
      } catch (const std::exception& e) {
        problems.push_back(screen.name + " on " + shape.name + ": " + e.what());
        // The exception has been noted, so the pictures it prevented are not listed one by one as
        // well.
        continue;
      }
      for (const Moment& m : screen.moments) {
        const std::string file = (outDir_ / FileName(screen, m, shape)).string();
        if (const std::string wrong = CheckPicture(file, shape); !wrong.empty()) problems.push_back(file + ": " + wrong);
      }
    }
  }
  WriteIndex(screens);
  return problems;
}

// The problem list is not used here: failures come out as exceptions, or show in Render's check of
// the files.
void ScreenGallery::RenderScripted(const Screen& screen, const Shape& shape, std::vector<std::string>&) const {
  SimOptions o;
  o.scene = screen.scene;
  o.scenesDir = scenesDir_;
  o.assetsDir = assetsDir_;
  o.dt = kFrameTime;
  o.screen = {shape.width, shape.height};
  o.offline = !screen.online;
  o.prefs = screen.prefs;
  o.tampers = screen.tampers;
  o.character = screen.character;
  o.seconds = 0;
  for (const Moment& m : screen.moments) {
    // The simulator takes these shots itself at fixed times. The run lasts as long as the latest
    // one needs: with the menu's 134 it ends at 134.1 seconds.
    o.shots.push_back({m.time, (outDir_ / FileName(screen, m, shape)).string()});
    o.seconds = std::max(o.seconds, m.time + kAfterLastMoment);
  }
  Simulator sim(o, parts_);
  std::istringstream script(screen.script);
  // Parsed with the same frame time the run uses.
  sim.SetScript(InputScript::Parse(script, o.dt));
  sim.Run();
}

namespace {

// The pictures of one device's screen; played screens run until every picture is taken or the
// latest moment has passed.
std::unique_ptr<MomentShot> ShotsOf(const ScreenGallery::Screen& screen, const ScreenGallery::Shape& shape,
                                    const fs::path& outDir, const std::string& assetsDir, int device) {
  // A device with no moments gets an empty list, and its MomentShot is done from the start.
  std::vector<MomentShot::Moment> moments;
  for (const ScreenGallery::Moment& m : screen.moments)
    if (m.device == device) moments.push_back({m.when, (outDir / ScreenGallery::FileName(screen, m, shape)).string()});
  // MomentShot draws on its own and needs a real folder, so an empty option is resolved to the
  // project's assets here.
  const fs::path assets = assetsDir.empty() ? Simulator::ProjectDir() / "assets" : fs::path(assetsDir);
  return std::make_unique<MomentShot>(std::move(moments), Vector2{shape.width, shape.height}, assets);
}

// Counts the moments of all devices, as both sides of a battle run on one clock. A screen without
// moments gives 0, and its loop does not start.
double Latest(const ScreenGallery::Screen& screen) {
  double latest = 0;
  for (const ScreenGallery::Moment& m : screen.moments) latest = std::max(latest, m.time);
  return latest;
}

// Names each picture whose condition never held, which tells it apart from a file that could not
// be written.
void NoteWaiting(const MomentShot& shots, const std::string& where, std::vector<std::string>& problems) {
  for (const std::string& file : shots.Waiting()) problems.push_back(file + ": its moment did not come " + where);
}

}  // namespace

// Plays one climb and lets the pictures come as it goes. The options repeat the screen's settings
// for the play-test run, which owns the engine; the pictures are taken from inside run.Frame,
// through the renderer set below.
void ScreenGallery::RenderClimbing(const Screen& screen, const Shape& shape, std::vector<std::string>& problems) const {
  playtest::ClimbingRun::Options o;
  o.scene = screen.scene;
  o.frame = static_cast<float>(kFrameTime);
  o.screen = {shape.width, shape.height};
  o.character = screen.character;
  o.prefs = screen.prefs;
  o.scenesDir = scenesDir_;
  o.assetsDir = assetsDir_;
  o.bold = screen.bold;
  o.dropOnceAbove = screen.dropOnceAbove;
  playtest::ClimbingRun run(o, parts_);
  std::unique_ptr<MomentShot> shots = ShotsOf(screen, shape, outDir_, assetsDir_, 0);
  run.GetEngine().SetRenderer(shots.get());
  // The loop stops at whichever comes first, the last picture or this time, so a climb that gets
  // stuck still ends.
  const double latest = Latest(screen);
  while (!shots->Done() && run.GetEngine().Time() < latest) run.Frame();
  // The shots are declared after the run and destroyed before it, so the engine must drop its
  // pointer now.
  run.GetEngine().SetRenderer(nullptr);
  NoteWaiting(*shots, "in " + std::to_string(static_cast<int>(latest)) + " s of the climb", problems);
}

namespace {

// A battle device's own climber, once it is there.
SceneObject* OwnClimber(Engine& e) {
  // Null until the battle scene is open and this device's climber is in it, so the caller asks
  // again each frame. IsMine tells the own climber from the opponent's, which may carry either
  // name.
  if (e.ActiveSceneName() != "Multi") return nullptr;
  for (const char* name : {"Player1", "Player2"})
    if (SceneObject* o = e.Find(name))
      if (auto* c = o->GetComponent<MUPlayerController>(); c && c->IsMine()) return o;
  return nullptr;
}

}  // namespace

// Device 1 opens the room and plays "Player1" with the careful climber, who waits for clear
// paths; device 2 comes later and climbs blind, on through everything, so that the reveal has a
// winner (with seed 1, player 2).
void ScreenGallery::RenderBattle(const Screen& screen, const Shape& shape, std::vector<std::string>& problems) const {
  // The settings are written as command-line text and go through the same parser as a user's. The
  // 600 seconds are far more than the loop below uses, so its own limit decides the end.
  std::vector<std::string> args{"--devices", "2", "--seconds", "600", "--dt", std::to_string(kFrameTime),
                                "--screen", shape.name, "--offline"};
  // Gives, for example, "tutorial=bool:true".
  for (const SimOptions::Pref& p : screen.prefs) args.insert(args.end(), {"--pref", p.key + "=" + p.kind + ":" + p.value});
  if (!scenesDir_.empty()) args.insert(args.end(), {"--scenes", scenesDir_});
  if (!assetsDir_.empty()) args.insert(args.end(), {"--assets", assetsDir_});
  DevicePairRunner run(DevicePairRunner::Parse(args), parts_);
  run.Begin();
  std::unique_ptr<MomentShot> shots[2] = {ShotsOf(screen, shape, outDir_, assetsDir_, 0),
                                          ShotsOf(screen, shape, outDir_, assetsDir_, 1)};
  // Index 0 is the device called 1 in messages and on the page.
  for (int d = 0; d < 2; ++d) run.Device(d).GetEngine().SetRenderer(shots[d].get());
  // Declared before the hands, which hold references to them and so must be destroyed first.
  playtest::CarefulPlayer careful;
  playtest::BlindPlayer blind;
  playtest::Player* players[2] = {&careful, &blind};
  std::unique_ptr<playtest::PlayerHand> hands[2];
  const auto dt = static_cast<float>(kFrameTime);
  // Seconds at which each device starts its search. The gap of 5.5 seconds lets the first one open
  // the room and show its waiting text, which is one of the pictures.
  const double joins[2] = {0.5, 6.0};
  bool joined[2] = {false, false};
  const double latest = Latest(screen);
  double now = 0;
  while (!(shots[0]->Done() && shots[1]->Done()) && now < latest) {
    for (int d = 0; d < 2; ++d) {
      Engine& e = run.Device(d).GetEngine();
      // The tiny allowance is for `now`, a sum of 0.02 steps that may fall just short of the exact
      // time.
      if (!joined[d] && now + 1e-9 >= joins[d]) {
        // The menu is brought to the battle choice first, then the search starts, as a player
        // would do it.
        e.Call("MenuButton", "SelectMulti", "");
        e.Call("OnlineController", "JoinRandomRoom", "");
        joined[d] = true;
      }
      // Tried each frame until the climber exists, then done once; from there on the hand steers
      // it. The player is reset first, so it starts without memory.
      if (!hands[d])
        if (SceneObject* own = OwnClimber(e)) {
          players[d]->Reset();
          hands[d] = std::make_unique<playtest::PlayerHand>(e, *own, *players[d]);
        }
      // Both hands give their input before either device moves on, and look at the outcome after
      // both have.
      if (hands[d]) hands[d]->BeforeFrame(dt);
    }
    now += kFrameTime;
    // Brings the two devices to the same time, so neither gets ahead of the other by more than one
    // frame.
    run.RunUntil(now);
    for (auto& hand : hands)
      if (hand) hand->AfterFrame(dt);
  }
  for (int d = 0; d < 2; ++d) {
    // The shots go out of scope before the devices do, so each engine has to let go of its
    // renderer.
    run.Device(d).GetEngine().SetRenderer(nullptr);
    NoteWaiting(*shots[d], "on device " + std::to_string(d + 1) + " in " + std::to_string(static_cast<int>(latest)) +
                               " s of the battle", problems);
  }
}

// Writes one table per screen, with a row for each moment and a column for each shape. Links are
// bare file names, so the folder can be moved as a whole. A picture that was not made still gets
// its cell, with a link that leads nowhere.
void ScreenGallery::WriteIndex(const std::vector<Screen>& screens) const {
  std::ofstream out(outDir_ / "index.html");
  out << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>skyhop screens</title>\n"
         "<style>body{background:#222;color:#eee;font-family:sans-serif}"
         "td{vertical-align:top;padding:4px}img{height:320px;border:1px solid #555}"
         "th{text-align:left;font-weight:normal;color:#aaa}</style>\n"
         "<h1>skyhop screens</h1>\n";
  for (const Screen& screen : screens) {
    out << "<h2>" << Escape(screen.name) << "</h2>\n<p>" << Escape(screen.title) << "</p>\n<table>\n<tr><th></th>";
    for (const Shape& shape : Shapes()) out << "<th>" << shape.name << "</th>";
    out << "</tr>\n";
    for (const Moment& m : screen.moments) {
      out << "<tr><th>" << Escape(m.label) << "<br>";
      // Moments without a described condition are shown by their time in seconds.
      if (m.what.empty()) out << m.time << " s";
      else out << Escape(m.what);
      if (screen.play == Play::Battle) out << "<br>device " << m.device + 1;
      out << "</th>";
      for (const Shape& shape : Shapes()) {
        const std::string file = FileName(screen, m, shape);
        // Lazy loading keeps the browser from fetching the full-size pictures until they are
        // scrolled near.
        out << "<td><a href=\"" << Escape(file) << "\"><img src=\"" << Escape(file) << "\" loading=\"lazy\"></a></td>";
      }
      out << "</tr>\n";
    }
    out << "</table>\n";
  }
}

}  // namespace sky
