#pragma once
#include <cstdint>

#include "platform/audio/sound_description.h"

namespace sky {

// One note's waveform generator. It uses only arithmetic of its own (no library sine or
// power), so a given sound renders to the same samples on every standard library.
class Oscillator {
 public:
  // The noise register shifts this many times per second for each hertz of the note's pitch.
  static constexpr double kNoiseClockPerHertz = 16.0;

  Oscillator(SoundDescription::Wave wave, double duty) : wave_(wave), duty_(duty) {}

  // The next sample, -1..1, of a wave at `frequency` hertz.
  double Next(double frequency, int sampleRate);

  // Equal temperament: pitch 69 (A4) is 440 Hz, 12 semitones to an octave.
  static double Frequency(double pitch);

 private:
  static double Exp2(double x);
  // sin(2 * pi * turns) for turns in [0, 1).
  static double SineOfTurns(double turns);
  void ShiftNoise();

  SoundDescription::Wave wave_;
  double duty_;
  double phase_ = 0.0;       // position in the current cycle, 0..1
  uint16_t noise_ = 0x7FFF;  // 15-bit linear feedback shift register
};

}  // namespace sky
