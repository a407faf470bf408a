#pragma once
#include <string>

#include <SDL.h>

namespace sky {

// An off-screen picture with SDL's software renderer: needs no display, draws like the window.
class SoftwareCanvas {
 public:
  // Throws std::runtime_error when SDL cannot make the surface or the renderer.
  SoftwareCanvas(int width, int height);
  ~SoftwareCanvas();
  SoftwareCanvas(const SoftwareCanvas&) = delete;
  SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

  SDL_Renderer* Renderer() const { return renderer_; }
  SDL_Surface* Surface() const { return surface_; }
  int Width() const { return surface_->w; }
  int Height() const { return surface_->h; }
  // The pixel at (x, y) from the top left, as 0xRRGGBB.
  uint32_t PixelAt(int x, int y) const;
  // Writes the picture as PNG; throws std::runtime_error naming the file when it cannot.
  void SavePng(const std::string& file) const;

  // Writes any surface as PNG (the window's read-back uses this too).
  static void SavePng(SDL_Surface* surface, const std::string& file);

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace sky
