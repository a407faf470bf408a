// The settings panel's volume sliders in the real "Menu" scene: first-start volumes, values
// floored to a tenth and stored only when they change, and the effects preview.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu_sim_harness.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/audio_source.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/slider.h"
#include "shell/pref_keys.h"
#include "shell/se_controller.h"

namespace sky::test {
namespace {

using MenuVolume = MenuTest;

long Previews(MenuSim& sim) {
  const auto& plays = sim.Sim().Audio().Plays();
  return std::count_if(plays.begin(), plays.end(), [](const auto& p) { return p.clip == "score"; });
}

TEST_F(MenuVolume, FirstStartStoresTheDefaultsAndLaterStartsKeepWhatIsStored) {
  struct Case { std::vector<SimOptions::Pref> stored; float se; float bgm; };
  const Case cases[] = {
      {{}, 0.9f, 1.0f},
      {{BoolPref(keys::kLoadedTA, true), {keys::kSeVolume, "float", "0.3"}, {keys::kBgmVolume, "float", "0.5"}},
       0.3f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.se);
    MenuSim sim(c.stored);
    EXPECT_FLOAT_EQ(sim.E().GetPrefs().GetFloat(keys::kSeVolume, 0), c.se);
    EXPECT_FLOAT_EQ(sim.E().GetPrefs().GetFloat(keys::kBgmVolume, 0), c.bgm);
    EXPECT_FLOAT_EQ(sim.Obj("SE").GetPart<AudioSource>()->Volume(), c.se);
    EXPECT_FLOAT_EQ(sim.Obj("BGM").GetPart<AudioSource>()->Volume(), c.bgm);
    sim.Click("Settings Button");  // sets the sliders from the store
    EXPECT_FLOAT_EQ(sim.Obj("SE Slider").GetPart<Slider>()->Value(), c.se);
    EXPECT_FLOAT_EQ(sim.Obj("BGM Slider").GetPart<Slider>()->Value(), c.bgm);
  }
}

TEST_F(MenuVolume, SlidersStoreFlooredTenthsOnlyOnChangeAndPreviewFromTheSecondChange) {
  MenuSim sim;
  sim.Click("Settings Button");
  Prefs& prefs = sim.E().GetPrefs();
  constexpr float kUntouched = 0.55f;  // written before each step: survives a step that stores nothing
  struct Step { const char* slider; float value; float se; float bgm; long previews; };
  const Step steps[] = {
      {"SE Slider", 0.87f, 0.8f, kUntouched, 0},  // the visit's first change never previews
      {"SE Slider", 0.84f, kUntouched, kUntouched, 0},  // floors to the same tenth
      {"SE Slider", 0.7f, 0.7f, kUntouched, 1},
      {"BGM Slider", 0.45f, kUntouched, 0.4f, 1},  // music alone: no preview
      {"SE Slider", 0.05f, 0.0f, kUntouched, 2},
      {"BGM Slider", 1.0f, kUntouched, 1.0f, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.slider) + " " + std::to_string(s.value));
    prefs.SetFloat(keys::kSeVolume, kUntouched);
    prefs.SetFloat(keys::kBgmVolume, kUntouched);
    sim.Obj(s.slider).GetPart<Slider>()->SetValue(s.value);
    EXPECT_FLOAT_EQ(prefs.GetFloat(keys::kSeVolume, 0), s.se);
    EXPECT_FLOAT_EQ(prefs.GetFloat(keys::kBgmVolume, 0), s.bgm);
    EXPECT_EQ(Previews(sim), s.previews);
  }
  EXPECT_FLOAT_EQ(sim.Obj("SE").GetPart<AudioSource>()->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(sim.Obj("BGM").GetPart<AudioSource>()->Volume(), 1.0f);
}

TEST_F(MenuVolume, EveryVisitStartsCountingAgain) {
  MenuSim sim;
  sim.Click("Settings Button");
  sim.Obj("SE Slider").GetPart<Slider>()->SetValue(0.5f);
  sim.Obj("SE Slider").GetPart<Slider>()->SetValue(0.3f);
  ASSERT_EQ(Previews(sim), 1);
  sim.E().LoadScene("Menu");
  sim.Frames(2);
  sim.Click("Settings Button");
  // The stored 0.3 survives the visit; opening the panel shows it without counting a change, so
  // 0.6 is the new visit's first change (no preview).
  EXPECT_FLOAT_EQ(sim.Obj("SE Slider").GetPart<Slider>()->Value(), 0.3f);
  sim.Obj("SE Slider").GetPart<Slider>()->SetValue(0.6f);
  EXPECT_EQ(Previews(sim), 1);
  EXPECT_FLOAT_EQ(sim.E().GetPrefs().GetFloat(keys::kSeVolume, 0), 0.6f);
  sim.Obj("SE Slider").GetPart<Slider>()->SetValue(0.2f);
  EXPECT_EQ(Previews(sim), 2);
}

long Plays(MenuSim& sim, const char* clip) {
  const auto& plays = sim.Sim().Audio().Plays();
  return std::count_if(plays.begin(), plays.end(), [&](const auto& p) { return p.clip == clip; });
}

// Opening the settings shows the stored volumes on the sliders: no preview, nothing stored.
TEST_F(MenuVolume, OpeningTheSettingsIsNoChange) {
  for (const bool firstStart : {true, false}) {
    SCOPED_TRACE(firstStart);
    std::vector<SimOptions::Pref> stored;
    if (!firstStart)
      stored = {BoolPref(keys::kLoadedTA, true), {keys::kSeVolume, "float", "0.3"}, {keys::kBgmVolume, "float", "0.5"}};
    MenuSim sim(stored);
    Prefs& prefs = sim.E().GetPrefs();
    const float se = prefs.GetFloat(keys::kSeVolume, -1), bgm = prefs.GetFloat(keys::kBgmVolume, -1);
    sim.Click("Settings Button");
    EXPECT_EQ(Previews(sim), 0);
    EXPECT_EQ(prefs.GetFloat(keys::kSeVolume, -1), se);
    EXPECT_EQ(prefs.GetFloat(keys::kBgmVolume, -1), bgm);
    EXPECT_EQ(sim.Obj("SE").GetComponent<SEController>()->Count(), 0);
  }
}

// From the start volumes the visit's first change of the music to below 0.1 mutes it, and the
// mute is stored: the last applied value once started at 0 and took the change for none.
TEST_F(MenuVolume, TheFirstMuteOfTheMusicIsStoredAndApplied) {
  for (const char* slider : {"BGM Slider", "SE Slider"}) {
    SCOPED_TRACE(slider);
    MenuSim sim;
    sim.Click("Settings Button");
    sim.Obj(slider).GetPart<Slider>()->SetValue(0.05f);
    const bool music = std::string(slider) == "BGM Slider";
    EXPECT_FLOAT_EQ(sim.E().GetPrefs().GetFloat(music ? keys::kBgmVolume : keys::kSeVolume, -1), 0.0f);
    EXPECT_FLOAT_EQ(sim.Obj(music ? "BGM" : "SE").GetPart<AudioSource>()->Volume(), 0.0f);
  }
}

// The friend battle's button plays the open sound and its back button a close sound; the
// settings opened next once stayed silent, as if a panel were still open.
TEST_F(MenuVolume, TheSettingsOpenWithTheirSoundAfterTheFriendBattlesBackButton) {
  MenuSim sim;
  sim.Click("Battle Button");
  sim.For(1.0);
  sim.Click("Friend Battle Button");
  ASSERT_EQ(Plays(sim, "open"), 1);
  sim.Click("Back Button");
  sim.For(1.0);
  sim.Click("Settings Button");
  EXPECT_EQ(Plays(sim, "open"), 2);
  sim.Click("Settings Close Button");
  EXPECT_EQ(Plays(sim, "close"), 2);
}

}  // namespace
}  // namespace sky::test
