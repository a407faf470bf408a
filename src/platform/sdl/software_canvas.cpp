/*
 * Draws into a surface in memory through a software renderer and reads back or saves the result;
 * both SavePng forms end in one writer.
 */
#include "platform/sdl/software_canvas.h"

#include <stdexcept>

#include <SDL_image.h>

namespace sky {

SoftwareCanvas::SoftwareCanvas(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) throw std::runtime_error(std::string("cannot make a picture: ") + SDL_GetError());
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    // A throwing constructor runs no destructor, so the surface is freed here.
    SDL_FreeSurface(surface_);
    throw std::runtime_error(std::string("cannot make a software renderer: ") + SDL_GetError());
  }
}

SoftwareCanvas::~SoftwareCanvas() {
  // The renderer draws into the surface, so it goes first.
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

uint32_t SoftwareCanvas::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  // Rows are pitch bytes apart, which can be more than 4 * width.
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;  // ARGB8888: drop alpha
}

void SoftwareCanvas::SavePng(const std::string& file) const { SavePng(surface_, file); }

void SoftwareCanvas::SavePng(SDL_Surface* surface, const std::string& file) {
  if (IMG_SavePNG(surface, file.c_str()) != 0)
    throw std::runtime_error("cannot write " + file + ": " + IMG_GetError());
}

}  // namespace sky
