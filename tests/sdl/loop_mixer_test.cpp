// Looping sources: the intro plays once, the loop repeats without a gap, volumes scale and
// loud mixes clip instead of wrapping round.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/loop_mixer.h"

namespace sky {
namespace {

// Ten stereo frames: left = 100 * frame, right = -100 * frame.
std::vector<int16_t> Ramp() {
  std::vector<int16_t> s;
  for (int f = 0; f < 10; ++f) {
    s.push_back(static_cast<int16_t>(100 * f));
    s.push_back(static_cast<int16_t>(-100 * f));
  }
  return s;
}

TEST(LoopMixer, PlaysTheIntroOnceThenRepeatsFromTheLoopStart) {
  const auto ramp = Ramp();
  LoopMixer mixer;
  mixer.Start(1, ramp.data(), 10, 4, 1.0f);
  std::vector<int16_t> out(2 * 22, 0);
  mixer.Mix(out.data(), 22, 2);
  const int expected[22] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7, 8, 9};
  for (int f = 0; f < 22; ++f) {
    EXPECT_EQ(out[2 * f], 100 * expected[f]) << "frame " << f;
    EXPECT_EQ(out[2 * f + 1], -100 * expected[f]) << "frame " << f;
  }
  // The next buffer carries on where this one stopped.
  std::vector<int16_t> next(2, 0);
  mixer.Mix(next.data(), 1, 2);
  EXPECT_EQ(next[0], 400);
}

TEST(LoopMixer, ScalesMixesClipsAndStops) {
  const auto ramp = Ramp();
  const std::vector<int16_t> loud(20, 32000);
  LoopMixer mixer;
  mixer.Start(1, ramp.data(), 10, 0, 0.5f);
  std::vector<int16_t> out(20, 0);
  mixer.Mix(out.data(), 10, 2);
  EXPECT_EQ(out[18], 450);  // frame 9 at half volume
  mixer.Start(2, loud.data(), 10, 0, 1.0f);
  mixer.SetVolume(1, 1.0f);
  std::fill(out.begin(), out.end(), 0);
  mixer.Mix(out.data(), 10, 2);
  EXPECT_EQ(out[18], 32767) << "clipped, not wrapped";
  EXPECT_EQ(out[19], 32000 - 900);
  mixer.Stop(2);
  EXPECT_FALSE(mixer.Playing(2));
  mixer.StopAll();
  std::fill(out.begin(), out.end(), 7);
  mixer.Mix(out.data(), 10, 2);
  EXPECT_EQ(out, std::vector<int16_t>(20, 7)) << "nothing is added once stopped";
}

}  // namespace
}  // namespace sky
