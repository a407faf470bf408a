#pragma once
#include <cstdint>

namespace sky {

// The run's random source, seeded once per run so that a seed replays a run exactly.
// A small generator of our own (xorshift64*) keeps draws identical on every standard library.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  // An integer in [lo, hi): hi is excluded. Returns lo when the range is empty.
  int Range(int lo, int hi);
  // A float in [lo, hi].
  float Range(float lo, float hi);
  // The whole state, to start a replayed run where the recorded one started. A state of 0 is
  // no xorshift state; Restore leaves the source as it was then.
  uint64_t State() const { return state_; }
  void Restore(uint64_t state) {
    if (state != 0) state_ = state;
  }

 private:
  uint64_t Next();
  uint64_t state_ = 1;
};

}  // namespace sky
