#include "app/screen_gallery.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include <SDL_image.h>

#include "app/command_line.h"
#include "app/input_script.h"
#include "app/simulator.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// Every frame lasts one physics step, so a climb plays as it does at 50 frames a second.
constexpr double kFrameTime = 0.02;
constexpr double kAfterLastMoment = 0.1;

// The menu's sky: day, the cross-fade into the dark night, and the dark night.
const std::vector<ScreenGallery::Moment> kMenuSky = {{"day", 4}, {"dusk", 115}, {"night", 134}};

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
    s << m.time - 2.5 << " click " << open << "\n";
    if (!back.empty()) s << m.time + 0.5 << " click " << back << "\n";
  }
  return s.str();
}

// What is wrong with a picture that should be there at the shape's size; empty when nothing.
std::string CheckPicture(const std::string& file, const ScreenGallery::Shape& shape) {
  SDL_Surface* picture = IMG_Load(file.c_str());
  if (!picture) return "no picture was written";
  const bool right = picture->w == static_cast<int>(shape.width) && picture->h == static_cast<int>(shape.height);
  const std::string size = std::to_string(picture->w) + "x" + std::to_string(picture->h);
  SDL_FreeSurface(picture);
  return right ? std::string() : "the picture is " + size + ", not " + shape.name;
}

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

const std::vector<ScreenGallery::Shape>& ScreenGallery::Shapes() {
  static const std::vector<Shape> shapes = {
      {"1080x1920", 1080, 1920},  // a phone, 9:16
      {"1080x2400", 1080, 2400},  // a tall phone
      {"1536x2048", 1536, 2048},  // a tablet, 3:4
      {"1920x1080", 1920, 1080},  // a desktop window, 16:9
  };
  return shapes;
}

std::vector<ScreenGallery::Screen> ScreenGallery::Screens() {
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
  all.back().prefs = {{"tutorial", "bool", "true"}};
  all.push_back(at("menu-ranking", "Menu", "a mode's board and the full board", {{"board", 3.5}, {"full", 5}},
                   "1 click Time Attack Button\n4 click TA Board Panel\n"));
  all.back().online = true;
  all.push_back(at("menu-ad", "Menu", "the rewarded ad behind the chest, over the whole screen",
                   {{"shown", 4}}, "0.5 click Endless Button\n2 click Chest Tap\n"));
  all.back().online = true;
  all.push_back(at("menu-tamper", "Menu", "the tamper warning coming while a mode's screen is open",
                   {{"mode", 2}, {"warning", 4}}, "1 click Time Attack Button\n"));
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
  return all;
}

std::string ScreenGallery::FileName(const Screen& screen, const Moment& moment, const Shape& shape) {
  return screen.name + "-" + moment.label + "-" + shape.name + ".png";
}

ScreenGallery::ScreenGallery(fs::path outDir, std::string scenesDir, std::string assetsDir, SimParts parts)
    : outDir_(std::move(outDir)), scenesDir_(std::move(scenesDir)), assetsDir_(std::move(assetsDir)),
      parts_(std::move(parts)) {}

bool ScreenGallery::Wanted(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--gallery") != args.end();
}

const char* ScreenGallery::Usage() {
  return "       skyhop-sim --gallery DIR [--scenes DIR] [--assets DIR]\n"
         "                  pictures of every screen on every screen shape, with DIR/index.html\n";
}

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

std::vector<std::string> ScreenGallery::Render(std::ostream& progress) const {
  std::vector<std::string> problems;
  fs::create_directories(outDir_);
  const std::vector<Screen> screens = Screens();
  for (const Screen& screen : screens) {
    for (const Shape& shape : Shapes()) {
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
        o.shots.push_back({m.time, (outDir_ / FileName(screen, m, shape)).string()});
        o.seconds = std::max(o.seconds, m.time + kAfterLastMoment);
        std::error_code ignored;
        fs::remove(o.shots.back().file, ignored);
      }
      progress << "gallery: " << screen.name << " on " << shape.name << "\n" << std::flush;
      try {
        Simulator sim(o, parts_);
        std::istringstream script(screen.script);
        sim.SetScript(InputScript::Parse(script, o.dt));
        sim.Run();
      } catch (const std::exception& e) {
        problems.push_back(screen.name + " on " + shape.name + ": " + e.what());
        continue;
      }
      for (const auto& shot : o.shots) {
        if (const std::string wrong = CheckPicture(shot.file, shape); !wrong.empty())
          problems.push_back(shot.file + ": " + wrong);
      }
    }
  }
  WriteIndex(screens);
  return problems;
}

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
      out << "<tr><th>" << Escape(m.label) << "<br>" << m.time << " s</th>";
      for (const Shape& shape : Shapes()) {
        const std::string file = FileName(screen, m, shape);
        out << "<td><a href=\"" << Escape(file) << "\"><img src=\"" << Escape(file) << "\" loading=\"lazy\"></a></td>";
      }
      out << "</tr>\n";
    }
    out << "</table>\n";
  }
}

}  // namespace sky
