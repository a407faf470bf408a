#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/sim_options.h"
#include "app/sim_parts.h"

namespace sky {

class Engine;

// Pictures of every screen of the game, played headless through the simulator on the screen
// shapes of phones, tablets and desktop windows, at the moments that matter (the sky's times of
// day among them), written to one folder with an index.html that shows them side by side.
class ScreenGallery {
 public:
  struct Shape {
    const char* name;  // "1080x1920"
    float width, height;
  };
  struct Moment {
    std::string label;  // part of the file name: "day", "paused"
    double time;        // when the picture is taken; with `when`, the latest it may come
    // Played moments: the picture is of the first frame at whose end this holds.
    std::function<bool(Engine&)> when = {};
    std::string what = {};  // what `when` waits for, for the index
    int device = 0;     // a battle's: whose screen (0 the room's master, 1 the other)
  };
  // How a screen is played: by its input script, by the play-test's careful climber, or as a
  // battle of two devices, each climbed by a player of its own.
  enum class Play { Scripted, Climbing, Battle };
  // One scripted visit of a scene; each of its moments becomes a picture on every shape.
  struct Screen {
    std::string name;
    std::string scene;
    std::string title;   // what the index says about it
    std::string script;  // the simulator's input script
    std::vector<Moment> moments;
    std::vector<SimOptions::Pref> prefs;
    std::vector<double> tampers;
    int character = 1;
    bool online = false;  // with the in-process data store (the boards); else offline
    Play play = Play::Scripted;
    // Climbing: the careful climber waits only for enemies that can end the run (none), and
    // once drops through a platform above this height (0: never).
    bool bold = false;
    float dropOnceAbove = 0.0f;
  };

  static const std::vector<Shape>& Shapes();
  static std::vector<Screen> Screens();
  static std::string FileName(const Screen& screen, const Moment& moment, const Shape& shape);

  // `scenesDir` and `assetsDir` empty: the project's. The runs get `parts` (their pictures, and
  // the data store of this process for the boards and the ads).
  ScreenGallery(std::filesystem::path outDir, std::string scenesDir, std::string assetsDir, SimParts parts);

  // skyhop-sim --gallery DIR [--scenes DIR] [--assets DIR]
  static bool Wanted(const std::vector<std::string>& args);
  static int Main(const std::vector<std::string>& args, const SimParts& parts);
  static const char* Usage();

  // Plays every screen on every shape and writes the pictures and the index. Returns what went
  // wrong (a run that failed, a picture that is missing); empty when everything was written.
  std::vector<std::string> Render(std::ostream& progress) const;

 private:
  // One screen on one shape; what went wrong is added to `problems`.
  void RenderScripted(const Screen& screen, const Shape& shape, std::vector<std::string>& problems) const;
  void RenderClimbing(const Screen& screen, const Shape& shape, std::vector<std::string>& problems) const;
  void RenderBattle(const Screen& screen, const Shape& shape, std::vector<std::string>& problems) const;
  void WriteIndex(const std::vector<Screen>& screens) const;

  std::filesystem::path outDir_;
  std::string scenesDir_;
  std::string assetsDir_;
  SimParts parts_;
};

}  // namespace sky
