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
    EXPECT_FLOAT_EQ(sim.Obj("SE").audio->Volume(), c.se);
    EXPECT_FLOAT_EQ(sim.Obj("BGM").audio->Volume(), c.bgm);
    sim.Click("Settings Button");  // sets the sliders from the store
    EXPECT_FLOAT_EQ(sim.Obj("SE Slider").slider->Value(), c.se);
    EXPECT_FLOAT_EQ(sim.Obj("BGM Slider").slider->Value(), c.bgm);
  }
}

TEST_F(MenuVolume, SlidersStoreFlooredTenthsOnlyOnChangeAndPreviewFromTheSecondChange) {
  MenuSim sim;
  sim.Click("Settings Button");
  Prefs& prefs = sim.E().GetPrefs();
  constexpr float kUntouched = 0.55f;  // written before each step: survives a step that stores nothing
  struct Step { const char* slider; float value; float se; float bgm; long previews; };
  const Step steps[] = {
      {"SE Slider", 0.87f, 0.8f, 1.0f, 0},  // the visit's first change never previews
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
    sim.Obj(s.slider).slider->SetValue(s.value);
    EXPECT_FLOAT_EQ(prefs.GetFloat(keys::kSeVolume, 0), s.se);
    EXPECT_FLOAT_EQ(prefs.GetFloat(keys::kBgmVolume, 0), s.bgm);
    EXPECT_EQ(Previews(sim), s.previews);
  }
  EXPECT_FLOAT_EQ(sim.Obj("SE").audio->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(sim.Obj("BGM").audio->Volume(), 1.0f);
}

TEST_F(MenuVolume, EveryVisitStartsCountingAgain) {
  MenuSim sim;
  sim.Click("Settings Button");
  sim.Obj("SE Slider").slider->SetValue(0.5f);
  sim.Obj("SE Slider").slider->SetValue(0.3f);
  ASSERT_EQ(Previews(sim), 1);
  sim.E().LoadScene("Menu");
  sim.Frames(2);
  sim.Click("Settings Button");
  sim.Obj("SE Slider").slider->SetValue(0.6f);
  // The stored 0.3 survives the visit, so opening the panel moves the slider: that is the
  // visit's first change (no preview), and 0.6 its second (one preview).
  EXPECT_EQ(Previews(sim), 2);
  EXPECT_FLOAT_EQ(sim.E().GetPrefs().GetFloat(keys::kSeVolume, 0), 0.6f);
}

}  // namespace
}  // namespace sky::test
