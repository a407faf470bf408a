#pragma once
#include <string>

#include "platform/scene/fields.h"

namespace sky {

// Where sound goes: the SDL mixer in the window, a recorder headless. One-shots overlap and mix;
// a looping source plays one clip over and over at its own volume.
class AudioOut {
 public:
  virtual ~AudioOut() = default;
  virtual void PlayOneShot(const AudioClip& clip, float volume, double time) = 0;
  virtual void PlayLoop(int sourceId, const AudioClip& clip, float volume, double time) = 0;
  virtual void SetLoopVolume(int sourceId, float volume) = 0;
  virtual void StopLoop(int sourceId) = 0;
};

}  // namespace sky
