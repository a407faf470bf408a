#pragma once
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "platform/gfx/renderer.h"

namespace sky {

class Engine;
class FieldEditor;
class FrameFeed;
class PointerMapper;
class SceneDrawer;
class ScreenNotice;
class SdlWindow;

// The window's frame loop: events become pointer input, typing and app notifications; each
// frame runs Engine::Frame with the clock's frame time and draws into the window.
class SdlApp : public Renderer {
 public:
  struct Options {
    double fixedDt = 0.0;        // > 0: every frame lasts this long (pictures, tests)
    long long shotFrame = 0;     // > 0: after this many frames save the window's picture and stop
    std::string shotFile;
  };
  // A long stall (a dragged window, a breakpoint) counts as this much time at most.
  static constexpr double kMaxFrameTime = 0.1;

  SdlApp(Engine& engine, SdlWindow& window, const ScreenNotice* notice, Options options);
  ~SdlApp() override;

  // Runs until the window is closed (or the picture is taken); throws std::runtime_error when
  // the picture cannot be written.
  void Run();
  // One turn of the loop: events, then a frame; false once the app is done.
  bool Step();
  void Render(Engine& engine) override;
  // Plays `feed`'s frames instead of the clock and the player; taps only speed it up (up to
  // kMaxSpeed times, then back to 1). After the last one the scene runs on with no input.
  void SetFeed(FrameFeed* feed) { feed_ = feed; }
  static constexpr int kMaxSpeed = 8;

 private:
  void PumpEvents();
  void HandleEvent(const SDL_Event& e);
  void HandleWindowEvent(const SDL_WindowEvent& e);
  void HandlePointerEvent(const SDL_Event& e);
  void SetPaused(bool minimised, bool focused);
  void Quit();
  void TakeShot();
  void PlayFrames(double clockDt);
  std::string Mark() const;
  PointerMapper Mapper() const;

  Engine& engine_;
  SdlWindow& window_;
  Options options_;
  std::unique_ptr<SceneDrawer> drawer_;
  std::unique_ptr<FieldEditor> editor_;
  bool running_ = true;
  bool minimised_ = false;
  bool focused_ = true;
  bool paused_ = false;
  std::optional<SDL_FingerID> finger_;  // the touch that is the primary pointer
  bool mouseHeld_ = false;
  std::string shotError_;
  Uint64 last_ = 0;  // clock at the previous frame; 0: none yet
  FrameFeed* feed_ = nullptr;
  int speed_ = 1;
};

}  // namespace sky
