/*
 * Turns a sound description into 16-bit samples. The text and file entry points parse first and
 * then join the overload that takes a description. There each note is added to one float buffer
 * shared by the voices, so overlapping notes sum freely, even beyond full scale. Limit must come
 * last, because its gain depends on the peak of the finished mix.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/audio/oscillator.h"
#include "platform/audio/sound_parser.h"
#include "platform/base/file_text.h"
#include "platform/base/load_error.h"

namespace sky {

SoundClip Synth::Render(std::string_view text, const std::string& fileName, int sampleRate) {
  return Render(SoundParser::Parse(text, fileName), sampleRate);
}

SoundClip Synth::Render(const SoundDescription& sound, int sampleRate) {
  if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
    throw std::invalid_argument("Synth: sample rate " + std::to_string(sampleRate) +
                                " is out of range");
  }
  const double samplesPerBeat = sound.SecondsPerBeat() * sampleRate;
  // Notes start at the sample nearest their beat, so lengths never drift however many notes.
  const auto sampleAt = [&](double beat) {
    // With 0.5 seconds a beat at 44100 Hz, samplesPerBeat is 22050 and beat 1.5 falls on sample
    // 33075.
    return static_cast<size_t>(std::llround(beat * samplesPerBeat));
  };
  std::vector<float> mix(sampleAt(sound.Beats()), 0.0f);
  for (const SoundDescription::Voice& voice : sound.voices) {
    for (const SoundDescription::Note& note : voice.notes) {
      if (note.rest) continue;
      const size_t first = std::min(sampleAt(note.startBeat), mix.size());
      // The end is rounded from its own beat, not from a rounded length. Both ends are held to
      // mix.size() because AddNote writes without bounds checks.
      const size_t last = std::min(sampleAt(note.startBeat + note.beats), mix.size());
      AddNote(note, first, last - first, sampleRate, mix);
    }
  }
  SoundClip clip;
  clip.sampleRate = sampleRate;
  clip.samples = Limit(mix);
  clip.loops = sound.loops;
  clip.loopStart = clip.loops ? std::min(sampleAt(sound.loopStartBeat), mix.size()) : 0;
  return clip;
}

SoundClip Synth::RenderFile(const std::string& path, int sampleRate) {
  return Render(FileText::Read(path), path, sampleRate);
}

void Synth::AddNote(const SoundDescription::Note& note, size_t first, size_t count, int sampleRate,
                    std::vector<float>& mix) {
  // A new oscillator for each note, so no state carries over from the note before.
  Oscillator oscillator(note.tone.wave, note.tone.duty);
  const bool slides = note.fromPitch != note.toPitch;
  const double steady = Oscillator::Frequency(note.fromPitch);
  // The slide divides by count, which cannot be zero inside the loop. From pitch 60 to 72 over 4
  // samples it gives 60, 63, 66 and 69: the target itself is approached but not reached.
  for (size_t i = 0; i < count; ++i) {
    // A slide moves evenly in semitones, which the ear hears as an even glide.
    const double pitch =
        note.fromPitch + (note.toPitch - note.fromPitch) * static_cast<double>(i) / count;
    const double frequency = slides ? Oscillator::Frequency(pitch) : steady;
    const double level = Envelope(note.tone, i, count, sampleRate) * note.tone.volume;
    mix[first + i] += static_cast<float>(oscillator.Next(frequency, sampleRate) * level);
  }
}

double Synth::Envelope(const SoundDescription::Tone& tone, size_t index, size_t count,
                       int sampleRate) {
  const double t = static_cast<double>(index) / sampleRate;
  double level = tone.sustain;
  // The strict comparisons also protect the divisions: with an attack or decay of zero its branch
  // is not entered.
  if (t < tone.attack) {
    level = t / tone.attack;
  } else if (t < tone.attack + tone.decay) {
    level = 1.0 - (1.0 - tone.sustain) * (t - tone.attack) / tone.decay;
  }
  // The release fades the note's last moments, so a note never spills into the next one
  // and a looping piece joins up cleanly.
  const double remaining = static_cast<double>(count - index) / sampleRate;
  // Multiplying, rather than replacing the level, lets a release overlap the attack or decay of a
  // short note without a jump. With a release of 0.1 s and 0.025 s remaining, the level is cut to
  // a quarter.
  if (remaining < tone.release) level *= remaining / tone.release;
  return level;
}

std::vector<int16_t> Synth::Limit(const std::vector<float>& mix) {
  float peak = 0.0f;
  for (float sample : mix) peak = std::max(peak, std::fabs(sample));
  // A mix value of 1.0 stands for kFullScale. A peak of 2.0 gives 65534, so the gain is 29203 /
  // 65534, about 0.446. Silence has a peak of 0 and takes the gain of 1, with no division.
  const double loudest = static_cast<double>(peak) * kFullScale;
  // One gain for the whole sound: turning down only the loud parts would distort it.
  const double gain = loudest > kPeakSample ? kPeakSample / loudest : 1.0;
  std::vector<int16_t> out(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    const long long value = std::llround(mix[i] * kFullScale * gain);
    // The clamp holds the ceiling even if floating-point rounding lands a step above it, and keeps
    // the narrowing cast in range.
    out[i] = static_cast<int16_t>(std::clamp<long long>(value, -kPeakSample, kPeakSample));
  }
  return out;
}

}  // namespace sky
