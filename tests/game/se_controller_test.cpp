// The sound controller: first-start volumes, plays at the stored effects volume, the menu's
// volume sliders, the alternating open and close sounds, and the battle-join sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "climb_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/slider.h"
#include "shell/pref_keys.h"
#include "shell/se_controller.h"

namespace sky::test {
namespace {

// Drives the sound controller through simulated menu and climb scenes and checks what it leaves
// behind: volumes in the preferences store, volumes on the "SE" and "BGM" sources, and the
// recorded plays. Tests that need a scene build a fresh ClimbFixture, write start-up preferences
// before Start, and run one frame so that the controller's start-up work is done before they look.
// ClipsPlayed reduces the recorder's plays to clip names in play order, so comparing the whole
// list also catches an extra, missing or misplaced sound.
std::vector<std::string> ClipsPlayed(const AudioRecorder& audio) {
  std::vector<std::string> clips;
  for (const auto& p : audio.Plays()) clips.push_back(p.clip);
  return clips;
}

TEST(SEControllerTest, FirstStartWritesTheVolumesLaterStartsApplyTheStoredOnes) {
  struct Case {
    bool loadedTA;
    float storedSe, storedBgm;  // < 0: not stored
    // In the second row 0.3 and 0.5 are stored but the loaded flag is not set, so the start still
    // replaces them with 0.9 and 1.0. In the last row the flag is set with nothing stored, and
    // both sources end up silent at 0.
    float se, bgm;              // volumes afterwards, in the store and on the sources
  } cases[] = {{false, -1, -1, 0.9f, 1.0f},
               {false, 0.3f, 0.5f, 0.9f, 1.0f},
               {true, 0.3f, 0.5f, 0.3f, 0.5f},
               {true, -1, -1, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    for (const char* scene : {"Menu", "TimeAttack"}) {
      SCOPED_TRACE(std::string(scene) + (c.loadedTA ? " loaded" : " first start"));
      ClimbFixture fx;
      if (c.loadedTA) fx.P().SetBool(keys::kLoadedTA, true);
      if (c.storedSe >= 0) fx.P().SetFloat(keys::kSeVolume, c.storedSe);
      if (c.storedBgm >= 0) fx.P().SetFloat(keys::kBgmVolume, c.storedBgm);
      fx.Start(Mode::TimeAttack, scene);
      fx.Frame();
      // With the flag set and nothing stored there is no stored volume to compare, so that row
      // checks the sources only.
      if (!c.loadedTA || c.storedSe >= 0) {
        EXPECT_EQ(fx.P().GetFloat(keys::kSeVolume, -1), c.se);
        EXPECT_EQ(fx.P().GetFloat(keys::kBgmVolume, -1), c.bgm);
      }
      EXPECT_EQ(fx.Obj("SE").GetPart<AudioSource>()->Volume(), c.se);
      EXPECT_EQ(fx.Obj("BGM").GetPart<AudioSource>()->Volume(), c.bgm);
    }
  }
}

TEST(SEControllerTest, ClimbPlaysTheCountdownAndEveryEffectAtTheStoredVolume) {
  ClimbFixture fx;
  // Without this flag the start would overwrite the 0.4 below with the first-start 0.9. The same
  // flag counts in the EndLess scene used here.
  fx.P().SetBool(keys::kLoadedTA, true);
  fx.P().SetFloat(keys::kSeVolume, 0.4f);
  fx.Start(Mode::EndLess);
  fx.Frame();
  auto& se = fx.Get<SEController>("SE");
  se.PlayJumpSoung();
  se.PlayScoreSound();
  se.PlayBoardSound();
  se.PlayCloseSound2();
  // "count" comes from the scene's start, not from a call above; the other four follow in call
  // order, the board sound using the clip "mode".
  EXPECT_EQ(ClipsPlayed(fx.Audio()),
            (std::vector<std::string>{"count", "jump", "score", "mode", "close"}));
  for (const auto& play : fx.Audio().Plays()) EXPECT_EQ(play.volume, 0.4f) << play.clip;
}

TEST(SEControllerTest, MenuPlaysNoCountdown) {
  ClimbFixture fx;
  fx.Start(Mode::TimeAttack, "Menu");
  fx.Frame();
  EXPECT_TRUE(fx.Audio().Plays().empty());
}

// Slider moves in the menu, in order. A sentinel in the store shows whether a step wrote it.
TEST(SEControllerTest, SlidersStoreVolumesFlooredToATenthOnlyWhenTheyChange) {
  struct Step {
    const char* slider;
    float value;
    float storedBgm, storedSe;  // the store afterwards (kSentinel: not written)
    bool preview;
  };
  // No multiple of a tenth equals this value, so a floored volume written by a step can't be
  // mistaken for it.
  constexpr float kSentinel = 0.123f;
  const Step steps[] = {
      // The first call never previews; the music slider still shows the applied 1.0.
      {"SeSlider", 0.87f, kSentinel, 0.8f, false},
      {"SeSlider", 0.84f, kSentinel, kSentinel, false},  // 0.8 again: nothing stored
      {"SeSlider", 0.55f, kSentinel, 0.5f, true},
      {"BgmSlider", 0.39f, 0.3f, kSentinel, false},    // music alone never previews
      {"BgmSlider", 0.31f, kSentinel, kSentinel, false},
      {"SeSlider", 1.0f, kSentinel, 1.0f, true},
      {"SeSlider", 0.0f, kSentinel, 0.0f, true},
  };
  ClimbFixture fx;
  fx.Start(Mode::TimeAttack, "Menu");
  fx.Frame();
  auto& se = fx.Get<SEController>("SE");
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.slider) + " " + std::to_string(s.value));
    // Resetting both keys before each step separates its writes from earlier ones. It also shows
    // that a change is judged against the controller's own volume: 0.84 floors to the current 0.8
    // and writes nothing, although the store holds 0.123 at that moment.
    fx.P().SetFloat(keys::kBgmVolume, kSentinel);
    fx.P().SetFloat(keys::kSeVolume, kSentinel);
    const size_t playsBefore = fx.Audio().Plays().size();
    // No frame runs between this and the checks, so the store, the sources and the preview must
    // all be updated within the call.
    fx.Obj(s.slider).GetPart<Slider>()->SetValue(s.value);
    EXPECT_EQ(fx.P().GetFloat(keys::kBgmVolume, -1), s.storedBgm);
    EXPECT_EQ(fx.P().GetFloat(keys::kSeVolume, -1), s.storedSe);
    EXPECT_EQ(fx.Audio().Plays().size(), playsBefore + (s.preview ? 1 : 0));
    if (s.preview) {
      EXPECT_EQ(fx.Audio().Plays().back().clip, "score");
      EXPECT_EQ(fx.Audio().Plays().back().volume, se.SeVolume()) << "previewed at the new volume";
    }
    EXPECT_EQ(fx.Obj("SE").GetPart<AudioSource>()->Volume(), se.SeVolume());
    EXPECT_EQ(fx.Obj("BGM").GetPart<AudioSource>()->Volume(), se.BgmVolume());
  }
  // Every slider move counts, even the two that store nothing (0.84 and 0.31).
  EXPECT_EQ(se.Count(), 7);
}

TEST(SEControllerTest, FloorToTenth) {
  struct Case {
    // The results are compared exactly. 0.7f and 0.9f lie slightly below their decimal values, so
    // a plain floor at higher precision would drop them to 0.6 and 0.8; 0.999 must still go down
    // to 0.9, not round up to 1.
    float in, out;
  } cases[] = {{0.87f, 0.8f}, {0.84f, 0.8f}, {0.9f, 0.9f}, {0.7f, 0.7f}, {0.3f, 0.3f},
               {1.0f, 1.0f},  {0.0f, 0.0f},  {0.09f, 0.0f}, {0.999f, 0.9f}};
  for (const Case& c : cases) EXPECT_EQ(SEController::FloorToTenth(c.in), c.out) << c.in;
}

TEST(SEControllerTest, SetUpVolumeMovesTheSlidersToTheStore) {
  ClimbFixture fx;
  fx.P().SetBool(keys::kLoadedTA, true);
  fx.P().SetFloat(keys::kBgmVolume, 0.4f);
  fx.P().SetFloat(keys::kSeVolume, 0.6f);
  fx.Start(Mode::TimeAttack, "Menu");
  fx.Frame();
  fx.E().Call("SEController", "SetUpVolume", "");
  EXPECT_EQ(fx.Obj("BgmSlider").GetPart<Slider>()->Value(), 0.4f);
  EXPECT_EQ(fx.Obj("SeSlider").GetPart<Slider>()->Value(), 0.6f);
  // Slider moves can store volumes, as the slider test shows, so the store is checked again to
  // make sure that moving the sliders has not replaced the values they were set from.
  EXPECT_EQ(fx.P().GetFloat(keys::kBgmVolume, -1), 0.4f);
  EXPECT_EQ(fx.P().GetFloat(keys::kSeVolume, -1), 0.6f);
}

TEST(SEControllerTest, OpenAndCloseSoundsAlternateInTheMenuOnly) {
  struct Case {
    const char* scene;
    std::vector<std::string> played;
  } cases[] = {{"Menu", {"open", "close", "open"}},
               {"TimeAttack", {"count", "open", "open", "close", "close", "open"}}};
  for (const Case& c : cases) {
    ClimbFixture fx;
    fx.Start(Mode::TimeAttack, c.scene);
    fx.Frame();
    auto& se = fx.Get<SEController>("SE");
    // The same five calls run in both scenes. In the menu a repeated open or close adds no sound,
    // which leaves three; in the climb all five play, after the start's "count".
    se.PlayOpenSound();
    se.PlayOpenSound();
    se.PlayCloseSound();
    se.PlayCloseSound();
    se.PlayOpenSound();
    EXPECT_EQ(ClipsPlayed(fx.Audio()), c.played) << c.scene;
  }
}

TEST(SEControllerTest, JoinSoundPlaysOnceAndItsControllerOutlivesTheMenu) {
  ClimbFixture fx;
  fx.Start(Mode::TimeAttack, "Menu");
  fx.Frame();
  auto& se = fx.Get<SEController>("SE");
  se.PlayCharactor();
  se.PlayCharactor();
  EXPECT_EQ(ClipsPlayed(fx.Audio()), (std::vector<std::string>{"mode"}));
  fx.E().LoadScene("Multi");
  fx.Frame();
  ASSERT_EQ(fx.E().ActiveSceneName(), "Multi");
  // The reference taken in the menu is used after the scene change, so Find has to return that
  // very object, not another "SE", and its selection flag must still be set.
  EXPECT_EQ(fx.E().Find("SE"), &se.Object());
  EXPECT_TRUE(se.SelectedChara());
}

}  // namespace
}  // namespace sky::test
