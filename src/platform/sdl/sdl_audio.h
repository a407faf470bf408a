#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_out.h"
#include "platform/sdl/loop_mixer.h"

struct Mix_Chunk;

namespace sky {

class SdlLibrary;

// Sound through SDL_mixer. One-shots play on the first free of kChannels mixer channels (the
// oldest is cut when all are busy) at their own volume; looping sources are mixed by a
// LoopMixer hooked in as the music stream, so an intro plays once and the loop joins up
// without a gap. Clips are synthesised once from assets/sounds/NAME.snd or
// assets/music/NAME.tune and kept. Without a sound device the game goes on silent.
class SdlAudio : public AudioOut {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kFrequency = 44100;
  static constexpr int kOutputChannels = 2;

  using LogSink = std::function<void(const std::string&)>;
  SdlAudio(std::filesystem::path assetsDir, LogSink log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Available() const { return open_; }

  void PlayOneShot(const AudioClip& clip, float volume, double time) override;
  void PlayLoop(int sourceId, const AudioClip& clip, float volume, double time) override;
  void SetLoopVolume(int sourceId, float volume) override;
  void StopLoop(int sourceId) override;

  // The file a clip name is read from, or empty when neither kind exists.
  static std::filesystem::path ClipFile(const std::filesystem::path& assetsDir, const std::string& name);

 private:
  struct Clip {
    std::vector<int16_t> samples;  // interleaved stereo
    size_t loopStart = 0;          // frames
    Mix_Chunk* chunk = nullptr;
  };
  const Clip* Get(const std::string& name);
  void Open();
  void Report(const std::string& line);
  static void MixLoops(void* self, unsigned char* stream, int bytes);

  std::filesystem::path assetsDir_;
  LogSink log_;
  std::unique_ptr<SdlLibrary> library_;
  bool open_ = false;
  std::map<std::string, std::unique_ptr<Clip>> clips_;  // null: could not be made
  LoopMixer loops_;
};

}  // namespace sky
