#include "app/game_options.h"
#include "app/option_values.h"

#include <cmath>
#include <stdexcept>

namespace sky {

const char* GameOptions::Usage() {
  return "usage: skyhop [play] [--scene NAME] [--window WxH] [--fullscreen] [--screen WxH]\n"
         "              [--data DIR] [--seed N] [--dt S] [--window-shot N FILE.png]\n"
         "              [--scenes DIR] [--assets DIR]\n"
         "       skyhop gallery [--window WxH] [--shot FILE.png] [--assets DIR]\n"
         "  --window WxH        window size (default 540x960; the view keeps 9:16 inside it)\n"
         "  --fullscreen        fill the screen (F11 switches while playing)\n"
         "  --screen WxH        the screen the game logic measures in (default 1080x1920)\n"
         "  --dt S              fixed frame time instead of the clock\n"
         "  --window-shot N F   after N frames save the window's picture to F and quit\n"
         "  --shot FILE.png     gallery: write the sheet of every sprite without a window\n";
}

GameOptions GameOptions::Parse(const std::vector<std::string>& args) {
  GameOptions o;
  size_t i = 0;
  if (!args.empty() && (args[0] == "play" || args[0] == "gallery")) {
    o.mode = args[0] == "play" ? Mode::Play : Mode::Gallery;
    i = 1;
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") o.mode = Mode::Help;
    else if (a == "--gallery") o.mode = Mode::Gallery;
    else if (a == "--scene") o.scene = value();
    else if (a == "--window") {
      const Vector2 s = OptionValues::Size(a, value());
      o.windowWidth = static_cast<int>(s.x);
      o.windowHeight = static_cast<int>(s.y);
    } else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--screen") o.screen = OptionValues::Size(a, value());
    else if (a == "--data") o.dataDir = value();
    else if (a == "--seed") o.seed = static_cast<uint64_t>(OptionValues::WholeNumber(a, value(), 0, 9007199254740992.0));
    else if (a == "--dt") {
      o.dt = OptionValues::Number(a, value());
      if (o.dt <= 0 || o.dt > 1) throw std::invalid_argument("--dt: between 0 and 1 second");
    } else if (a == "--window-shot") {
      o.windowShotFrame = OptionValues::WholeNumber(a, value(), 1, 1e7);
      o.windowShotFile = value();
    } else if (a == "--shot") o.shotFile = value();
    else if (a == "--scenes") o.scenesDir = value();
    else if (a == "--assets") o.assetsDir = value();
    else throw std::invalid_argument("unknown option '" + a + "'");
  }
  if (!o.shotFile.empty() && o.mode != Mode::Gallery)
    throw std::invalid_argument("--shot is for the gallery; pictures of a game run: skyhop-sim --shot T FILE.png");
  return o;
}

}  // namespace sky
