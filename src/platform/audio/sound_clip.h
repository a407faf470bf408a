#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sky {

// A rendered sound: mono 16-bit samples, ready for the mixer.
struct SoundClip {
  int sampleRate = 44100;
  std::vector<int16_t> samples;
  bool loops = false;
  // Where playback goes back to after the last sample when the clip loops.
  size_t loopStart = 0;

  double Seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

}  // namespace sky
