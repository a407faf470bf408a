#include "app/sim_options.h"
#include "app/option_values.h"

#include <cmath>
#include <stdexcept>

namespace sky {

namespace {

SimOptions::Pref ParsePref(const std::string& text) {
  const auto eq = text.find('=');
  const auto colon = text.find(':', eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos)
    throw std::invalid_argument("--pref: expected KEY=KIND:VALUE, not '" + text + "'");
  SimOptions::Pref p{text.substr(0, eq), text.substr(eq + 1, colon - eq - 1), text.substr(colon + 1)};
  if (p.kind != "int" && p.kind != "float" && p.kind != "bool" && p.kind != "string")
    throw std::invalid_argument("--pref " + p.key + ": kind must be int, float, bool or string");
  if (p.kind == "bool" && p.value != "true" && p.value != "false")
    throw std::invalid_argument("--pref " + p.key + ": a bool is true or false");
  if (p.kind == "int") {
    const double v = OptionValues::Number("--pref " + p.key, p.value);
    if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
      throw std::invalid_argument("--pref " + p.key + ": not a 32-bit whole number");
  }
  if (p.kind == "float") OptionValues::Number("--pref " + p.key, p.value);
  return p;
}

}  // namespace

const char* SimOptions::Usage() {
  return "usage: skyhop-sim [--scene NAME] [--data DIR] [--seed N] [--dt S] [--seconds S]\n"
         "                  [--screen WxH] [--input FILE|-] [--character 1|2]\n"
         "                  [--pref KEY=KIND:VALUE]... [--dump FILE|-] [--offline | --cloud URL]\n"
         "                  [--shot T FILE.png]... [--scenes DIR] [--assets DIR]\n"
         "                  [--ads fill|empty|fail]\n";
}

SimOptions SimOptions::Parse(const std::vector<std::string>& args) {
  SimOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--scene") o.scene = value();
    else if (a == "--data") o.dataDir = value();
    else if (a == "--seed") {
      const double v = OptionValues::Number(a, value());
      if (v < 0 || v != std::floor(v)) throw std::invalid_argument("--seed: a whole number >= 0");
      o.seed = static_cast<uint64_t>(v);
    } else if (a == "--dt") {
      o.dt = OptionValues::Number(a, value());
      if (o.dt <= 0 || o.dt > 1) throw std::invalid_argument("--dt: between 0 and 1 second");
    } else if (a == "--seconds") {
      o.seconds = OptionValues::Number(a, value());
      if (o.seconds < 0 || o.seconds > 24 * 3600) throw std::invalid_argument("--seconds: 0 to a day");
    } else if (a == "--screen") o.screen = OptionValues::Size(a, value());
    else if (a == "--input") o.inputFile = value();
    else if (a == "--character") {
      const std::string& v = value();
      if (v != "1" && v != "2") throw std::invalid_argument("--character: 1 (rabbit) or 2 (squirrel)");
      o.character = v[0] - '0';
    } else if (a == "--pref") o.prefs.push_back(ParsePref(value()));
    else if (a == "--dump") o.dumpFile = value();
    else if (a == "--offline") o.offline = true;
    else if (a == "--cloud") o.cloudUrl = value();
    else if (a == "--shot") {
      const double t = OptionValues::Number(a, value());
      o.shots.push_back({t, value()});
    } else if (a == "--ads") {
      o.ads = value();
      if (o.ads != "fill" && o.ads != "empty" && o.ads != "fail")
        throw std::invalid_argument("--ads: fill, empty or fail");
    } else if (a == "--scenes") o.scenesDir = value();
    else if (a == "--assets") o.assetsDir = value();
    else throw std::invalid_argument("unknown option '" + a + "'");
  }
  return o;
}

}  // namespace sky
