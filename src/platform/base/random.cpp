#include "platform/base/random.h"

namespace sky {

void Random::Seed(uint64_t seed) {
  // splitmix64 spreads small seeds over the whole state; zero is not a valid xorshift state.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  state_ = (z ^ (z >> 31)) | 1ull;
}

uint64_t Random::Next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(Next() % span));
}

float Random::Range(float lo, float hi) {
  const double unit = static_cast<double>(Next() >> 11) / static_cast<double>(1ull << 53);
  return static_cast<float>(lo + (hi - lo) * unit);
}

}  // namespace sky
