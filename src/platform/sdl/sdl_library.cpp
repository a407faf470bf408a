/*
 * Starts SDL subsystems and SDL_ttf together and stops them in reverse order.
 */
#include "platform/sdl/sdl_library.h"

#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

namespace sky {

SdlLibrary::SdlLibrary(uint32_t subsystems) : subsystems_(subsystems) {
  if (SDL_InitSubSystem(subsystems_) != 0)
    throw std::runtime_error(std::string("SDL cannot start: ") + SDL_GetError());
  if (TTF_Init() != 0) {
    // The destructor does not run when the constructor throws, so SDL is let go here.
    SDL_QuitSubSystem(subsystems_);
    throw std::runtime_error(std::string("the font library cannot start: ") + TTF_GetError());
  }
}

SdlLibrary::~SdlLibrary() {
  TTF_Quit();
  SDL_QuitSubSystem(subsystems_);
}

}  // namespace sky
