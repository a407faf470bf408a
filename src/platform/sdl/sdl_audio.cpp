/*
 * Renders named clips to stereo samples once and plays them two ways: one-shots as mixer chunks,
 * loops straight from the same samples through the music hook. Open must succeed before anything
 * plays; when it fails, open_ stays false and the play calls return at once. Entries in clips_
 * stay until the destructor, because chunks and loops_ point into the samples they hold. SDL runs
 * MixLoops on its audio thread, so the destructor unhooks it first.
 */
#include "platform/sdl/sdl_audio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/synth.h"
#include "platform/sdl/sdl_library.h"

namespace sky {

namespace fs = std::filesystem;

namespace {
constexpr int kBufferFrames = 1024;

// Letters, digits, _ and - only: a name with a slash or a dot cannot lead out of the two folders,
// and an empty one is refused.
bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// SDL_mixer counts volume from 0 to 128, so 0.5 becomes 64.
int MixerVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudio::SdlAudio(fs::path assetsDir, LogSink log) : assetsDir_(std::move(assetsDir)), log_(std::move(log)) {
  Open();
}

void SdlAudio::Report(const std::string& line) {
  if (log_) log_(line);
}

void SdlAudio::Open() {
  try {
    library_ = std::make_unique<SdlLibrary>(SDL_INIT_AUDIO);
  } catch (const std::exception& e) {
    Report(std::string("audio: ") + e.what() + "; the game runs silent");
    return;
  }
  // No format changes allowed: SDL converts for the device, so clips are made in one format.
  if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames, nullptr, 0) != 0) {
    Report(std::string("audio: no sound device (") + Mix_GetError() + "); the game runs silent");
    library_.reset();
    return;
  }
  Mix_AllocateChannels(kChannels);
  Mix_HookMusic(&SdlAudio::MixLoops, this);
  open_ = true;
}

SdlAudio::~SdlAudio() {
  if (open_) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
  }
  // Freeing a chunk made by Mix_QuickLoad_RAW leaves the samples to their vector.
  for (auto& [name, clip] : clips_)
    if (clip && clip->chunk) Mix_FreeChunk(clip->chunk);
}

void SdlAudio::MixLoops(void* self, unsigned char* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  // A frame is one 16-bit sample per channel, 4 bytes here, so 4096 bytes are 1024 frames.
  const auto frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * kOutputChannels);
  audio->loops_.Mix(reinterpret_cast<int16_t*>(stream), frames, kOutputChannels);
}

fs::path SdlAudio::ClipFile(const fs::path& assetsDir, const std::string& name) {
  if (!IsPlainName(name)) return {};
  std::error_code ec;
  // A sound wins over a tune of the same name.
  for (fs::path p : {assetsDir / "sounds" / (name + ".snd"), assetsDir / "music" / (name + ".tune")})
    if (fs::is_regular_file(p, ec)) return p;
  return {};
}

const SdlAudio::Clip* SdlAudio::Get(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second.get();
  std::unique_ptr<Clip> clip;
  const fs::path file = ClipFile(assetsDir_, name);
  if (file.empty()) {
    Report("audio: no sound '" + name + "' in sounds/ or music/");
  } else {
    try {
      const SoundClip mono = Synth::RenderFile(file.string(), kFrequency);
      clip = std::make_unique<Clip>();
      clip->samples.reserve(mono.samples.size() * kOutputChannels);
      for (int16_t s : mono.samples)
        for (int c = 0; c < kOutputChannels; ++c) clip->samples.push_back(s);
      // Counted in frames, so it stays the same when mono becomes stereo.
      clip->loopStart = mono.loops ? mono.loopStart : 0;
      // The chunk points at the samples without copying them, so the vector must not change after
      // this.
      clip->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->samples.data()),
                                      static_cast<Uint32>(clip->samples.size() * sizeof(int16_t)));
    } catch (const std::exception& e) {
      Report(std::string("audio: sound not played: ") + e.what());
      clip.reset();
    }
  }
  // A failed clip is stored as null, so it is reported once and not tried again.
  return clips_.emplace(name, std::move(clip)).first->second.get();
}

void SdlAudio::PlayOneShot(const AudioClip& clip, float volume, double) {
  if (!open_ || !clip.IsSet()) return;
  const Clip* c = Get(clip.name);
  if (!c || !c->chunk) return;
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0) channel = Mix_GroupOldest(-1);
  if (channel < 0) return;
  // The volume is set before the start, so no sample plays at the previous one's level.
  Mix_Volume(channel, MixerVolume(volume));
  Mix_PlayChannel(channel, c->chunk, 0);
}

void SdlAudio::PlayLoop(int sourceId, const AudioClip& clip, float volume, double) {
  if (!open_ || !clip.IsSet()) return;
  const Clip* c = Get(clip.name);
  if (!c) return;
  loops_.Start(sourceId, c->samples.data(), c->samples.size() / kOutputChannels, c->loopStart, volume);
}

void SdlAudio::SetLoopVolume(int sourceId, float volume) { loops_.SetVolume(sourceId, volume); }

void SdlAudio::StopLoop(int sourceId) { loops_.Stop(sourceId); }

}  // namespace sky
