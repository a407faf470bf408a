#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

// The simulator's command line.
struct SimOptions {
  struct Pref {
    std::string key;
    std::string kind;  // int, float, bool, string
    std::string value;
    // The value as its kind; throws std::invalid_argument naming the key.
    int32_t IntValue() const;
    float FloatValue() const;
  };
  struct Shot {
    double time = 0.0;
    std::string file;
  };

  std::string scene = "Menu";
  std::string dataDir;  // empty: a fresh temporary folder
  uint64_t seed = 1;
  double dt = 1.0 / 60.0;
  double seconds = 10.0;
  Vector2 screen{1080.0f, 1920.0f};
  std::string inputFile;  // "-" for stdin
  std::string replayFile;  // a recorded run to play instead of a scene
  bool keepReplays = true;  // finished runs go to the data folder's replays
  int character = 0;      // 0: leave the class-wide value as it is
  std::vector<Pref> prefs;
  std::string dumpFile;   // "-" for stdout
  bool offline = false;   // no data store: every call fails
  std::string cloudUrl;   // a data store server; empty: one in this process
  std::vector<Shot> shots;
  std::vector<double> tampers;  // times at which a memory editor changes a protected value
  std::string ads = "fill";  // fill, empty or fail: what ad loads get
  std::string scenesDir;  // default: the project's scenes/
  std::string assetsDir;  // default: the project's assets/
  bool help = false;      // --help: print Usage() and stop
  bool buildId = false;   // --build-id: print BuildId() and stop

  // Throws std::invalid_argument with a message for the user.
  static SimOptions Parse(const std::vector<std::string>& args);
  // The usage line and every option with its help.
  static std::string Usage();
};

}  // namespace sky
