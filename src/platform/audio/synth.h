#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/sound_clip.h"
#include "platform/audio/sound_description.h"

namespace sky {

// Our synthesiser: turns a .snd effect or a .tune piece (docs/sound-format.md) into samples.
// The same text always renders to the same samples, so sounds can be checked byte for byte.
class Synth {
 public:
  static constexpr int kDefaultSampleRate = 44100;
  static constexpr int kMinSampleRate = 8000;
  static constexpr int kMaxSampleRate = 192000;
  // No rendered sample is louder than -1 dBFS: a mix that would be is turned down as a whole.
  static constexpr double kPeakCeiling = 0.89125093813374556;  // 10^(-1/20)
  static constexpr int kFullScale = 32767;
  // The loudest sample value a render holds: the ceiling rounded down, 29203.
  static constexpr int kPeakSample = static_cast<int>(kPeakCeiling * kFullScale);

  // Parse errors throw LoadError naming "file:line:column"; a sample rate outside
  // [kMinSampleRate, kMaxSampleRate] throws std::invalid_argument.
  static SoundClip Render(std::string_view text, const std::string& fileName,
                          int sampleRate = kDefaultSampleRate);
  static SoundClip Render(const SoundDescription& sound, int sampleRate = kDefaultSampleRate);
  static SoundClip RenderFile(const std::string& path, int sampleRate = kDefaultSampleRate);

 private:
  static void AddNote(const SoundDescription::Note& note, size_t first, size_t count,
                      int sampleRate, std::vector<float>& mix);
  static double Envelope(const SoundDescription::Tone& tone, size_t index, size_t count,
                         int sampleRate);
  static std::vector<int16_t> Limit(const std::vector<float>& mix);
};

}  // namespace sky
