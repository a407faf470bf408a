/*
 * Generates a wave one sample per call, with its own series for sine and powers of two. phase_
 * carries over from call to call, so the frequency may change between samples without a jump in
 * phase. For noise the same phase clocks a shift register instead.
 */
#include "platform/audio/oscillator.h"

#include <cmath>

namespace sky {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

}  // namespace

double Oscillator::Next(double frequency, int sampleRate) {
  double value = 0.0;
  switch (wave_) {
    case SoundDescription::Wave::kSquare:
      value = phase_ < duty_ ? 1.0 : -1.0;
      break;
    case SoundDescription::Wave::kTriangle:
      value = 1.0 - 4.0 * std::fabs(phase_ - 0.5);
      break;
    case SoundDescription::Wave::kSine:
      value = SineOfTurns(phase_);
      break;
    case SoundDescription::Wave::kNoise:
      value = (noise_ & 1u) ? 1.0 : -1.0;
      break;
  }
  const bool noise = wave_ == SoundDescription::Wave::kNoise;
  // At 440 Hz and 44100 samples a second a tone moves about 0.01 of a cycle per sample; noise
  // moves 0.16, so each register state lasts about six samples.
  phase_ += frequency * (noise ? kNoiseClockPerHertz : 1.0) / sampleRate;
  // A loop, since high noise pitches can pass several whole steps in one sample; subtracting 1
  // keeps the fraction.
  while (phase_ >= 1.0) {
    phase_ -= 1.0;
    if (noise) ShiftNoise();
  }
  return value;
}

double Oscillator::Frequency(double pitch) { return 440.0 * Exp2((pitch - 69.0) / 12.0); }

// Pitch 60 gives x = -0.75: whole is -1, the fraction is 0.25, and 1.189 halved is 0.595, which
// makes 261.6 Hz.
double Oscillator::Exp2(double x) {
  const double whole = std::floor(x);
  const double y = (x - whole) * kLn2;  // 2^f = e^(f ln 2), f in [0, 1)
  // Taylor series to the 13th power: below 1e-12 relative error on [0, ln 2).
  double sum = 1.0;
  for (int n = 13; n >= 1; --n) sum = 1.0 + y / n * sum;
  return std::ldexp(sum, static_cast<int>(whole));
}

double Oscillator::SineOfTurns(double turns) {
  // Fold onto [-1/4, 1/4] of a turn, where the odd Taylor series converges fast.
  double t = turns;
  if (t >= 0.75) {
    t -= 1.0;
  } else if (t > 0.25) {
    t = 0.5 - t;
  }
  const double x = 2.0 * kPi * t;
  const double x2 = x * x;
  double sum = 1.0;
  for (int n = 13; n >= 3; n -= 2) sum = 1.0 - x2 / (n * (n - 1)) * sum;
  return x * sum;
}

void Oscillator::ShiftNoise() {
  // An all-zero register would stay zero for good; this feedback never gets there from a nonzero
  // start, since a register of 1 becomes 0x4000.
  const uint16_t bit = static_cast<uint16_t>((noise_ ^ (noise_ >> 1)) & 1u);
  noise_ = static_cast<uint16_t>((noise_ >> 1) | (bit << 14));
}

}  // namespace sky
