/*
 * Stands in for a real sound output by storing what it is told to play. One-shots pile up in call
 * order and are never removed, while the loops show only the present state: one entry per source,
 * replaced by a new PlayLoop and erased by StopLoop.
 */
#pragma once
#include <map>
#include <vector>

#include "platform/audio/audio_out.h"

namespace sky {

// Headless audio: remembers every one-shot play (clip, volume, time) and the looping sources.
class AudioRecorder : public AudioOut {
 public:
  struct Play {
    double time = 0.0;
    std::string clip;
    float volume = 0.0f;
  };
  struct Loop {
    std::string clip;
    float volume = 0.0f;
  };

  void PlayOneShot(const AudioClip& clip, float volume, double time) override;
  void PlayLoop(int sourceId, const AudioClip& clip, float volume, double time) override;
  void SetLoopVolume(int sourceId, float volume) override;
  void StopLoop(int sourceId) override;

  const std::vector<Play>& Plays() const { return plays_; }
  const std::map<int, Loop>& Loops() const { return loops_; }

 private:
  std::vector<Play> plays_;
  std::map<int, Loop> loops_;
};

}  // namespace sky
