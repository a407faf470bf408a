#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace sky {

// The looping sources (music) mixed into the sound device's stream: each plays its samples
// once through, then repeats from its loop start, at a volume that can change while it plays.
// The game thread starts and stops sources while the audio thread mixes, hence the lock.
class LoopMixer {
 public:
  // `samples` holds `frames` frames of interleaved `channels` samples and must outlive the
  // source (the audio cache keeps every clip). A start replaces the source's previous clip.
  void Start(int id, const int16_t* samples, size_t frames, size_t loopStart, float volume);
  void SetVolume(int id, float volume);
  void Stop(int id);
  void StopAll();
  bool Playing(int id) const;

  // Adds `frames` frames of every source into `out` (interleaved, `channels` wide), clipping.
  void Mix(int16_t* out, size_t frames, int channels);

 private:
  struct Source {
    const int16_t* samples = nullptr;
    size_t frames = 0;
    size_t loopStart = 0;
    size_t position = 0;
    float volume = 1.0f;
  };
  mutable std::mutex mutex_;
  std::map<int, Source> sources_;
};

}  // namespace sky
