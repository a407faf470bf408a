/*
 * Keeps looping sources by id and adds them into a caller's 16-bit buffer. Each method holds the
 * mutex for its whole run, so a change takes effect between two Mix calls, not within one.
 */
#include "platform/sdl/loop_mixer.h"

#include <algorithm>
#include <cmath>

namespace sky {

void LoopMixer::Start(int id, const int16_t* samples, size_t frames, size_t loopStart, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!samples || frames == 0) {
    sources_.erase(id);
    return;
  }
  // A loop start at or past the end becomes 0, which keeps position below frames when Mix wraps.
  sources_[id] = Source{samples, frames, loopStart < frames ? loopStart : 0, 0,
                        std::clamp(volume, 0.0f, 1.0f)};
}

void LoopMixer::SetVolume(int id, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sources_.find(id);
  if (it != sources_.end()) it->second.volume = std::clamp(volume, 0.0f, 1.0f);
}

void LoopMixer::Stop(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.erase(id);
}

void LoopMixer::StopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.clear();
}

bool LoopMixer::Playing(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sources_.count(id) != 0;
}

void LoopMixer::Mix(int16_t* out, size_t frames, int channels) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto width = static_cast<size_t>(channels);
  for (auto& [id, s] : sources_) {
    for (size_t f = 0; f < frames; ++f) {
      const int16_t* in = s.samples + s.position * width;
      for (size_t c = 0; c < width; ++c) {
        // Summed in long and clamped before narrowing: 30000 + 10000 gives 32767 instead of
        // wrapping negative.
        const auto mixed = static_cast<long>(out[f * width + c]) + std::lround(in[c] * s.volume);
        out[f * width + c] = static_cast<int16_t>(std::clamp(mixed, -32768L, 32767L));
      }
      // With 100 frames and loopStart 40, frame 99 is followed by frame 40.
      if (++s.position == s.frames) s.position = s.loopStart;
    }
  }
}

}  // namespace sky
