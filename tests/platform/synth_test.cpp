/*
 * Renders short sound descriptions with Synth and checks the SoundClip that comes back, so text
 * format, timing and mixing are judged by their results. Peak and Crossings reduce raw samples to
 * a loudness and a pitch that can be compared with hand-worked numbers. Clip lengths and broken
 * texts run as parameterised suites; the other tests render their own inputs. The tests share no
 * mutable state.
 */
#include "../support/broken_text.h"
#include "../support/case_name.h"
#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/base/load_error.h"

namespace sky {
namespace {

using test::CaseName;

// Finds the largest magnitude in [from, to). The end is clamped to the sample count, so the
// default means the whole clip, and an empty range gives 0.
int Peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, samples.size()); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  return peak;
}

// Sign changes in [from, to): two per cycle of a tone, so they measure its pitch.
int Crossings(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int count = 0;
  // Starts one past from because each sample is compared with the one before it. The end is not
  // clamped here, so it must not exceed the sample count.
  for (size_t i = from + 1; i < to; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++count;
  }
  return count;
}

// -1 dBFS of full scale, worked out here rather than taken from the synth.
const int kCeiling = static_cast<int>(std::pow(10.0, -1.0 / 20.0) * 32767.0);

std::filesystem::path Assets() { return std::filesystem::path(SKYHOP_SOURCE_DIR) / "assets"; }

struct Length {
  const char* name;
  const char* text;
  int sampleRate;
  size_t samples;
};

// Failures show the case name rather than the struct's bytes.
void PrintTo(const Length& c, std::ostream* out) { *out << c.name; }

class SynthLength : public testing::TestWithParam<Length> {};

TEST_P(SynthLength, MatchesTheDescribedDuration) {
  const SoundClip clip = Synth::Render(GetParam().text, "t.snd", GetParam().sampleRate);
  EXPECT_EQ(clip.samples.size(), GetParam().samples);
  EXPECT_EQ(clip.sampleRate, GetParam().sampleRate);
}

// A length in seconds is beats * 60 / tempo, and a rest without a length takes one beat. Tune:
// voice a has 2 + 2 + 1/2 + 1/2 + 1 + 2 = 8 beats of 0.5 s, so 4 s * 44100 = 176400. Triplets: 6 *
// 1/3 = 2 beats of 2/3 s, so 4/3 s * 44100 = 58800.
INSTANTIATE_TEST_SUITE_P(
    Synth, SynthLength,
    testing::Values(
        // Without a tempo a beat is one second: 0.1 + 0.15 s.
        Length{"Effect", "wave noise\nnotes C5:0.1 C6>C4:0.15\n", 44100, 11025},
        Length{"EffectOtherRate", "notes C5:0.1 C6>C4:0.15\n", 8000, 2000},
        // 120 bpm: eight beats are four seconds; the longest voice sets the length.
        Length{"Tune",
               "tempo 120\nvoice a\nnotes C4:2 D4:2 | E4:1/2 E4:1/2 r G4:2\n"
               "voice b\nwave triangle\nnotes C3:4\n",
               44100, 176400},
        // Thirds that no decimal writes exactly still add up to whole beats.
        Length{"Triplets", "tempo 90\nnotes C4:1/3 D4:1/3 E4:1/3 C4:1/3 D4:1/3 E4:1/3\n", 44100,
               58800}),
    CaseName());

TEST(SynthTest, MixesUnderTheCeilingWithoutBoostingQuietSounds) {
  // Three full-volume voices would reach three times full scale unless turned down.
  const SoundClip loud = Synth::Render(
      "voice a\nnotes C4:0.5\nvoice b\nnotes E4:0.5\nvoice c\nwave sine\nnotes G4:0.5\n",
      "loud.snd");
  EXPECT_LE(Peak(loud.samples), kCeiling);
  // The lower bound shows that the mix is turned down no further than needed: the ceiling is
  // 29203, so a peak of 29201 still passes.
  EXPECT_GE(Peak(loud.samples), kCeiling - 2);

  // A quiet voice keeps its level: volume is meant, not normalised away.
  const SoundClip quiet = Synth::Render("volume 0.25\nnotes A4:0.5\n", "quiet.snd");
  EXPECT_NEAR(Peak(quiet.samples), 0.25 * Synth::kFullScale, 2);

  for (const char* wave : {"square 0.125", "triangle", "sine", "noise"}) {
    const SoundClip clip =
        Synth::Render(std::string("wave ") + wave + "\nnotes A4:0.25\n", "wave.snd");
    EXPECT_LE(Peak(clip.samples), kCeiling) << wave;
    EXPECT_GT(Peak(clip.samples), kCeiling / 2) << wave;  // clearly above silence
  }
}

// The noise voice matters most here: a generator seeded from the clock, or carrying state from one
// call to the next, would give different samples.
TEST(SynthTest, SameTextRendersTheSameSamples) {
  const std::string tune =
      "tempo 150\nvoice a\nwave noise\nenvelope 0 0.05 0.2 0.01\n"
      "notes C6:1/4 r:1/4 C7:1/4 r:1/4\nvoice b\nwave square 0.3\n"
      "notes C4>C5:1/2 E4:1/2\n";
  const SoundClip first = Synth::Render(tune, "t.tune");
  const SoundClip second = Synth::Render(tune, "t.tune");
  // Two empty clips would compare equal, so the comparison means something only when there are
  // samples.
  ASSERT_FALSE(first.samples.empty());
  EXPECT_EQ(first.samples, second.samples);
}

TEST(SynthTest, PitchAndSlideFollowTheNotes) {
  // A4 is 440 Hz: 880 sign changes in one second.
  const SoundClip a4 = Synth::Render("envelope 0 0 1 0\nnotes A4:1\n", "a4.snd");
  EXPECT_NEAR(Crossings(a4.samples, 0, a4.samples.size()), 880, 2);
  const SoundClip a5 = Synth::Render("envelope 0 0 1 0\nwave sine\nnotes A5:1\n", "a5.snd");
  EXPECT_NEAR(Crossings(a5.samples, 0, a5.samples.size()), 1760, 2);

  // A slide up an octave: the last tenth sounds near A5, the first near A4.
  const SoundClip slide = Synth::Render("envelope 0 0 1 0\nnotes A4>A5:1\n", "slide.snd");
  const size_t tenth = slide.samples.size() / 10;
  const int low = Crossings(slide.samples, 0, tenth);
  const int high = Crossings(slide.samples, slide.samples.size() - tenth, slide.samples.size());
  // Equal times cover equal pitch ratios: a tenth of an octave above 440 Hz is 440 * 2^0.1 = 472
  // Hz. The mean of about 456 Hz over 0.1 s gives 2 * 45.6 = 91 crossings; the last tenth averages
  // about 850 Hz and gives 170.
  EXPECT_NEAR(low, 91, 4);    // 440..472 Hz over 0.1 s
  EXPECT_NEAR(high, 170, 4);  // 821..880 Hz over 0.1 s
}

TEST(SynthTest, EnvelopeRisesHoldsAndFadesInsideTheNote) {
  // The level climbs to full by 0.1 s, drops to half by 0.2 s, holds until 0.8 s and fades out by
  // 1 s: the release is taken from the note's own length.
  const SoundClip clip = Synth::Render("envelope 0.1 0.1 0.5 0.2\nnotes A4:1\n", "env.snd");
  const size_t ms = 44;                                            // about a millisecond of samples
  // The window covers 44 of the 4410 attack samples, so the level has reached only about 1 %,
  // under the 2 % limit.
  EXPECT_LT(Peak(clip.samples, 0, ms), 0.02 * Synth::kFullScale);  // starts silent
  EXPECT_GT(Peak(clip.samples, 4400 - ms, 4400), 0.95 * kCeiling);             // full at 0.1 s
  EXPECT_NEAR(Peak(clip.samples, 22050 - ms, 22050), 0.5 * kCeiling, 60);      // sustain 0.5
  EXPECT_LT(Peak(clip.samples, 44100 - ms, 44100), 0.02 * Synth::kFullScale);  // faded out
}

TEST(SynthTest, LoopFlagAndLoopStart) {
  const SoundClip once = Synth::Render("notes C4:0.5\n", "once.snd");
  EXPECT_FALSE(once.loops);

  const SoundClip whole = Synth::Render("loop\nnotes C4:0.5 D4:0.5\n", "whole.tune");
  EXPECT_TRUE(whole.loops);
  EXPECT_EQ(whole.loopStart, 0u);

  // The marker sets where the repeat begins (after a two-beat intro at 120 bpm: 1 s).
  const SoundClip marked = Synth::Render(
      "tempo 120\nvoice a\nnotes C4:2 |: D4 E4\nvoice b\nnotes r:2 |: C3:2\n", "marked.tune");
  // The marker alone makes the clip loop, with no loop directive. Both voices place it after two
  // beats, as they must agree on one start.
  EXPECT_TRUE(marked.loops);
  EXPECT_EQ(marked.loopStart, 44100u);
  EXPECT_EQ(marked.samples.size(), 88200u);
}

TEST(SynthTest, RendersTheSampleAssets) {
  const SoundClip jump = Synth::RenderFile((Assets() / "sounds" / "_sample.snd").string());
  EXPECT_FALSE(jump.loops);
  EXPECT_GT(Peak(jump.samples), 1000);
  const SoundClip tune = Synth::RenderFile((Assets() / "music" / "_sample.tune").string());
  EXPECT_TRUE(tune.loops);
  // A start at or past the end would leave nothing to repeat.
  EXPECT_LT(tune.loopStart, tune.samples.size());
  EXPECT_LE(Peak(tune.samples), kCeiling);
  EXPECT_THROW(Synth::RenderFile((Assets() / "sounds" / "no_such.snd").string()), LoadError);
  // The text is valid here, so the throw comes from the sample rate of 100.
  EXPECT_THROW(Synth::Render("notes C4\n", "t.snd", 100), std::invalid_argument);
}

using BrokenSound = test::BrokenText;

class SynthErrors : public testing::TestWithParam<BrokenSound> {};

TEST_P(SynthErrors, NameFileLineAndColumn) {
  // The name passed here must match the one that opens each expected position, or the cases fail.
  test::ExpectLoadErrorAt(GetParam(), [](const char* text) { Synth::Render(text, "jump.snd"); });
}

// Positions are file:line:column, counted from 1. In BadNoteName, "notes " fills columns 1 to 6
// and "C4 " fills 7 to 9, so H4 is at 10. A voice without notes is reported at its name, not where
// the text ends.
INSTANTIATE_TEST_SUITE_P(
    Synth, SynthErrors,
    testing::Values(
        BrokenSound{"UnknownDirective", "wave square\nnotez C4\n",
                    "jump.snd:2:1:", "unknown directive 'notez'"},
        BrokenSound{"BadNoteName", "notes C4 H4\n", "jump.snd:1:10:", "expected a note"},
        BrokenSound{"MissingOctave", "notes  D#\n", "jump.snd:1:8:", "'D#' needs an octave"},
        BrokenSound{"OctaveTooHigh", "notes C9\n", "jump.snd:1:8:", "octave must be 0 to 8"},
        BrokenSound{"BadSlideTarget", "notes C4>X5\n", "jump.snd:1:10:", "expected a note"},
        BrokenSound{"JunkInNote", "notes C4-2\n", "jump.snd:1:9:", "unexpected '-'"},
        BrokenSound{"ZeroLength", "notes C4:0\n", "jump.snd:1:10:", "bad length '0'"},
        BrokenSound{"DivideByZero", "notes C4:1/0\n", "jump.snd:1:10:", "bad length '1/0'"},
        BrokenSound{"NotANumberLength", "notes r:nan\n", "jump.snd:1:9:", "bad length"},
        BrokenSound{"UnknownWave", "wave saw\n", "jump.snd:1:6:", "unknown wave 'saw'"},
        BrokenSound{"DutyOutOfRange", "wave square 1.5\n", "jump.snd:1:13:", "from 0.01 to 0.99"},
        BrokenSound{"DutyOnTriangle", "wave triangle 0.5\n", "jump.snd:1:15:", "only a square"},
        BrokenSound{"EnvelopeTooShort", "envelope 0 0 1\n", "jump.snd:1:1:", "needs 4 values"},
        BrokenSound{"SustainAboveOne", "envelope 0 0 2 0\n", "jump.snd:1:14:", "from 0 to 1"},
        BrokenSound{"VolumeNotANumber", "volume loud\n", "jump.snd:1:8:", "got 'loud'"},
        BrokenSound{"TempoTwice", "tempo 120\ntempo 90\n",
                    "jump.snd:2:1:", "already set on line 1"},
        BrokenSound{"ExtraValue", "loop now\n", "jump.snd:1:6:", "unexpected 'now'"},
        BrokenSound{"DuplicateVoice", "voice a\nnotes C4\nvoice a\n",
                    "jump.snd:3:7:", "voice 'a' is already defined on line 1"},
        BrokenSound{"EmptyVoice", "voice a\nnotes C4\nvoice b\nwave noise\n",
                    "jump.snd:3:7:", "voice 'b' has no notes"},
        BrokenSound{"NoNotes", "# nothing here\nwave noise\n", "jump.snd:1:1:", "no notes"},
        BrokenSound{"SecondLoopMarker", "notes C4 |: D4\nnotes |: E4\n",
                    "jump.snd:2:7:", "already has a loop marker on line 1"},
        BrokenSound{"MarkersDisagree", "voice a\nnotes C4 |: D4\nvoice b\nnotes C4 D4 |: E4\n",
                    "jump.snd:4:13:", "does not match voice 'a'"},
        BrokenSound{"NothingAfterMarker", "notes C4 D4 |:\n",
                    "jump.snd:1:13:", "nothing follows the loop marker"},
        BrokenSound{"LoopingVoicesDrift", "loop\nvoice a\nnotes C4:4\nvoice b\nnotes C3:3\n",
                    "jump.snd:4:7:", "must end together"},
        BrokenSound{"TooLong", "notes C4:200\nnotes D4:200\n", "jump.snd:2:7:", "longest allowed"}),
    CaseName());

}  // namespace
}  // namespace sky
