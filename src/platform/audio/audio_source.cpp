#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_out.h"
#include "platform/base/json_reader.h"

namespace sky {

std::unique_ptr<AudioSource> AudioSource::Load(const nlohmann::json& part,
                                               const std::string& where) {
  JsonReader r(part, where + ", audio");
  r.OnlyKeys({"clip", "volume", "loop", "playOnStart"});
  auto a = std::make_unique<AudioSource>();
  a->clip_.name = r.String("clip", "");
  a->volume_ = std::clamp(r.Float("volume", 1.0f), 0.0f, 1.0f);
  a->loop_ = r.Bool("loop", false);
  a->playOnStart_ = r.Bool("playOnStart", false);
  return a;
}

void AudioSource::Attach(AudioOut* out, int sourceId, const double* clock) {
  out_ = out;
  sourceId_ = sourceId;
  clock_ = clock;
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (playing_ && loop_ && out_) out_->SetLoopVolume(sourceId_, volume_);
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
  if (!out_ || !clip.IsSet()) return;
  out_->PlayOneShot(clip, volume_ * volumeScale, clock_ ? *clock_ : 0.0);
}

void AudioSource::Play() {
  if (!out_ || !clip_.IsSet()) return;
  if (loop_) {
    out_->PlayLoop(sourceId_, clip_, volume_, clock_ ? *clock_ : 0.0);
    playing_ = true;
  } else {
    out_->PlayOneShot(clip_, volume_, clock_ ? *clock_ : 0.0);
  }
}

void AudioSource::Stop() {
  if (playing_ && out_) out_->StopLoop(sourceId_);
  playing_ = false;
}

}  // namespace sky
