#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/fields.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

class AudioOut;

// A sound source on a scene object: a volume, one-shot plays that mix, and an optional looping
// clip (music) that follows the volume while it plays.
class AudioSource : public Part {
 public:
  // The kind of the "audio" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"clip": "bgm", "volume": 1, "loop": false, "playOnStart": false}.
  static std::unique_ptr<AudioSource> Load(const nlohmann::json& part, const std::string& where);
  AudioSource() = default;
  ~AudioSource() { Stop(); }
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  float Volume() const { return volume_; }
  void SetVolume(float volume);
  const AudioClip& Clip() const { return clip_; }
  void SetClip(AudioClip clip) { clip_ = std::move(clip); }
  bool Loop() const { return loop_; }
  bool PlayOnStart() const { return playOnStart_; }
  bool IsPlaying() const { return playing_; }

  // The clip at the source's volume times `volumeScale`, over whatever else plays.
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
  // Starts the source's own clip (looping when `loop`); Stop ends it.
  void Play();
  void Stop();

  // Set by the engine when the object is placed in a running scene.
  void Attach(AudioOut* out, int sourceId, const double* clock);

 private:
  float volume_ = 1.0f;
  AudioClip clip_;
  bool loop_ = false;
  bool playOnStart_ = false;
  bool playing_ = false;
  AudioOut* out_ = nullptr;
  int sourceId_ = 0;
  const double* clock_ = nullptr;
};

}  // namespace sky
