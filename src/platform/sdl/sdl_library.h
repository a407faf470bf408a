#pragma once
#include <cstdint>
#include <stdexcept>

namespace sky {

// Keeps SDL's subsystems and the font library initialised while alive. SDL counts subsystem
// initialisations, so the window, the audio and a headless picture can each hold one.
class SdlLibrary {
 public:
  // `subsystems` are SDL_INIT_* flags; 0 is enough for software drawing and fonts.
  // Throws std::runtime_error with SDL's reason when a subsystem cannot start.
  explicit SdlLibrary(uint32_t subsystems);
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;

 private:
  uint32_t subsystems_;
};

}  // namespace sky
