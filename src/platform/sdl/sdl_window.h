#pragma once
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/sdl/letterbox.h"
#include "platform/sdl/no_display_error.h"

namespace sky {

class SdlLibrary;

// The game's window and its renderer: portrait, resizable, high-DPI aware, vsync'd when the
// driver allows it.
class SdlWindow {
 public:
  struct Options {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    std::string title = "skyhop";
  };

  // Throws NoDisplayError without a display, std::runtime_error for other failures.
  explicit SdlWindow(const Options& options);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  // The drawable size in pixels (larger than the window size on high-DPI screens).
  SDL_Point OutputSize() const;
  // The window size in the units that mouse and window events use.
  SDL_Point WindowSize() const;
  void ToggleFullscreen();
  void Present() { SDL_RenderPresent(renderer_); }
  // The pixels of `box` as they are now drawn (before Present), as a new surface.
  SDL_Surface* ReadPixels(const Letterbox& box) const;

 private:
  std::unique_ptr<SdlLibrary> library_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace sky
