#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

// The desktop game's command line: `skyhop [play|gallery] [options]`.
struct GameOptions {
  enum class Mode { Play, Gallery, Help };

  Mode mode = Mode::Play;
  std::string scene;       // empty: Menu, or else the first scene there is
  int windowWidth = 540;
  int windowHeight = 960;
  bool fullscreen = false;
  Vector2 screen{1080.0f, 1920.0f};  // the screen the game logic sees
  std::string dataDir;     // empty: the user's data folder
  std::optional<uint64_t> seed;  // none: from the clock
  double dt = 0.0;         // > 0: fixed frame time instead of the clock
  long long windowShotFrame = 0;  // > 0: save the window's picture after this many frames, then quit
  std::string windowShotFile;
  std::string shotFile;    // gallery: write the picture here instead of opening a window
  std::string scenesDir;   // default: the project's scenes/
  std::string assetsDir;   // default: the project's assets/
  bool gallery = false;    // --gallery, the same as the word
  std::string replayFile;  // a recorded run to show ("last": the newest one in the data folder)

  // Throws std::invalid_argument with a message for the user.
  static GameOptions Parse(const std::vector<std::string>& args);
  // The usage lines and every option with its help.
  static std::string Usage();
};

}  // namespace sky
