/*
 * Plays a scene object's sound through an AudioOut that is attached later; until Attach runs, play
 * calls do nothing. Load fills in the settings from the scene file, and the play calls pass on the
 * current volume and clock reading. Only a loop is tracked as playing, so Stop and SetVolume reach
 * a running loop but not one-shots already started.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_out.h"
#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/scene/part_assets.h"

namespace sky {

namespace {
// A source's clip must be one of the game's sounds.
std::unique_ptr<Part> ReadAudio(const nlohmann::json& part, const std::string& where,
                                PartAssets& assets, SceneObject&) {
  auto audio = AudioSource::Load(part, where);
  // A source without a clip is allowed: it can still play the clips passed to PlayOneShot.
  if (audio->Clip().IsSet() && !assets.ClipExists(audio->Clip().name))
    throw LoadError(where + ", audio.clip: no sound '" + audio->Clip().name + "'");
  return audio;
}
}  // namespace

const PartKind AudioSource::kKind{{.key = "audio", .order = 100, .read = ReadAudio}};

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

// The pointers are borrowed: the clock is read at each play, and a source that is still looping
// calls out_ from its destructor, so both must live that long.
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
