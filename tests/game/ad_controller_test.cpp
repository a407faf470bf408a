// Ads and the carrot in the real scenes through the simulator, with the simulator's own data
// store serving the project's creatives (answers three frames after each call), or finding
// none (--ads empty), or unreachable (--ads fail).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "../support/scene_lookup.h"
#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/big_eagle_controller.h"
#include "platform/ads/ad_overlay.h"
#include "platform/audio/audio_recorder.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/text.h"
#include "shell/pref_keys.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;
constexpr double kDt = 1.0 / 60.0;
constexpr const char* kMenu = "Menu";

SimOptions::Pref Bool(const char* key, bool value) { return {key, "bool", value ? "true" : "false"}; }

struct RunOptions {
  std::string scene = kMenu;
  uint64_t seed = 1;
  std::string ads = "fill";
  std::vector<SimOptions::Pref> prefs;
  const fs::path* data = nullptr;  // a folder shared by runs in turn; default: the run's own

  RunOptions& In(std::string name) { return scene = std::move(name), *this; }
  RunOptions& Seed(uint64_t s) { return seed = s, *this; }
  RunOptions& Ads(std::string fill) { return ads = std::move(fill), *this; }
  RunOptions& With(const char* key, bool value) { return prefs.push_back(Bool(key, value)), *this; }
  RunOptions& Data(const fs::path& dir) { return data = &dir, *this; }
};

class AdRun {
 public:
  explicit AdRun(RunOptions r) {
    SimOptions o;
    o.scene = r.scene;
    o.seed = r.seed;
    o.ads = r.ads;
    o.dt = kDt;
    o.character = 1;
    if (r.data) o.dataDir = r.data->string();
    o.prefs = {Bool(keys::kTutorial, true), Bool(keys::kRuleTA, true), Bool(keys::kRuleEL, true)};
    o.prefs.insert(o.prefs.end(), r.prefs.begin(), r.prefs.end());
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    sim_->Begin();
    For(0.1);  // the first loads have been answered
  }

  Engine& E() { return sim_->GetEngine(); }
  Prefs& P() { return E().GetPrefs(); }
  Simulator& Sim() { return *sim_; }
  void For(double seconds) { sim_->RunUntil(E().Time() + seconds + kDt / 2); }
  SceneObject& Obj(const std::string& path) { return FindObj(E(), path); }
  bool Shown(const std::string& path) { return Obj(path).ActiveInHierarchy(); }
  void Call(const std::string& cls, const std::string& op) { E().Call(cls, op, ""); }
  bool AdShown() {
    SceneObject* overlay = E().Find("Ad Overlay");
    return overlay && overlay->ActiveSelf();
  }
  std::string AdTitle() { return Obj("Ad Title").GetPart<Text>()->Value(); }
  bool Logged(const std::string& part) {
    const auto& lines = E().GetLog().Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // A press on whatever is drawn topmost at the centre of `path`, released a frame later; the
  // control that took the press.
  SceneObject* Tap(const std::string& path) {
    const Vector2 at = ScreenRect::Resolve(Obj(path), E().Config().screen).Centre();
    E().GetInput().Press(at);
    For(kDt);
    SceneObject* took = E().PressedControl();
    E().GetInput().Release(at);
    For(kDt);
    return took;
  }
  void Click(const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path << " is hidden";
    SceneObject* target = &Obj(path);
    ASSERT_EQ(Tap(path), target) << path << " is covered";
  }

 private:
  std::unique_ptr<Simulator> sim_;
};

// Seeds whose first scene visit draws 0 (an interstitial may stand in) and 1 or 2 (never),
// found through the game itself: with an ad loaded, the restart control shows it or restarts.
uint64_t SeedDrawing(bool zero) {
  for (uint64_t seed = 1; seed < 100; ++seed) {
    AdRun run(RunOptions().In("TimeAttack").Seed(seed));
    run.Call("AdController", "ShowInterstitialAd2");
    if (run.AdShown() == zero) return seed;
  }
  ADD_FAILURE() << "no seed draws " << (zero ? "0" : "1 or 2");
  return 0;
}

// Every way through the two interstitial controls: straight to the scene when the draw says
// no, when the load failed or found nothing, or with ads off; else the ad, whose close lands
// in the menu whichever control showed it.
TEST(Interstitial, EachControlGoesStraightToItsSceneOrThroughTheAdToTheMenu) {
  const uint64_t zero = SeedDrawing(true), other = SeedDrawing(false);
  struct Case {
    const char* op;
    bool drawsZero;
    const char* ads;
    bool nonAd;
    const char* straightTo;  // nullptr: the ad shows
  };
  const Case cases[] = {
      {"ShowInterstitialAd", false, "fill", false, kMenu},
      {"ShowInterstitialAd", true, "fill", false, nullptr},
      {"ShowInterstitialAd", true, "empty", false, kMenu},
      {"ShowInterstitialAd", true, "fail", false, kMenu},
      {"ShowInterstitialAd", true, "fill", true, kMenu},
      {"ShowInterstitialAd2", false, "fill", false, "the climb"},
      {"ShowInterstitialAd2", true, "fill", false, nullptr},
      {"ShowInterstitialAd2", true, "empty", false, "the climb"},
      {"ShowInterstitialAd2", true, "fail", false, "the climb"},
      {"ShowInterstitialAd2", true, "fill", true, "the climb"},
  };
  for (const char* scene : {"TimeAttack", "EndLess"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(scene) + " " + c.op + (c.drawsZero ? " draw 0 " : " draw 1-2 ") + c.ads +
                   (c.nonAd ? " nonAd" : ""));
      AdRun run(RunOptions().In(scene).Seed(c.drawsZero ? zero : other).Ads(c.ads).With(keys::kNonAd, c.nonAd));
      const size_t loads = run.E().Loads().size();
      run.Call("AdController", c.op);
      run.For(2 * kDt);
      if (c.straightTo) {
        EXPECT_FALSE(run.AdShown());
        ASSERT_EQ(run.E().Loads().size(), loads + 1);
        EXPECT_EQ(run.E().ActiveSceneName(), std::string(c.straightTo) == kMenu ? kMenu : scene);
        continue;
      }
      ASSERT_TRUE(run.AdShown());
      EXPECT_EQ(run.E().Loads().size(), loads) << "the scene stays under the ad";
      run.For(AdOverlay::kInterstitialCloseSeconds - 0.2);
      EXPECT_FALSE(run.Shown("Ad Close")) << "not before a few seconds";
      const Text& seconds = *run.E().Find("Ad Seconds")->GetPart<Text>();
      EXPECT_EQ(seconds.Value().rfind("あと ", 0), 0u) << seconds.Value();
      run.For(0.3);
      EXPECT_EQ(seconds.Value(), "") << "the wait is over once it can be closed";
      run.Click("Ad Close");
      run.For(2 * kDt);
      EXPECT_FALSE(run.AdShown());
      EXPECT_EQ(run.E().ActiveSceneName(), kMenu);
      EXPECT_EQ(run.E().Loads().size(), loads + 1);
    }
  }
}

// The controls of the climbs reach the ad controller: the pause screen's and the result
// panel's menu and retry buttons.
TEST(Interstitial, TheClimbsMenuAndRetryButtonsGoThroughTheAdController) {
  const uint64_t other = SeedDrawing(false);
  for (const char* scene : {"TimeAttack", "EndLess"}) {
    SCOPED_TRACE(scene);
    for (const char* button : {"Pause Menu Button", "Pause Retry Button"}) {
      AdRun run(RunOptions().In(scene).Seed(other));
      run.For(3.5);
      run.Click("Pause Button");
      run.Click(button);
      run.For(kDt);
      EXPECT_EQ(run.E().Loads().back(), std::string(button) == "Pause Menu Button" ? kMenu : scene);
    }
  }
}

TEST(Interstitial, TheSceneUnderAShownAdTakesNoPointer) {
  AdRun run(RunOptions().In("TimeAttack").Seed(SeedDrawing(true)));
  run.For(3.5);  // the countdown is over: a tap would jump
  run.Call("AdController", "ShowInterstitialAd");
  ASSERT_TRUE(run.AdShown());
  const Vector2 before = run.Obj("Rabbit").Position();
  EXPECT_NE(run.Tap("Pause Button"), &run.Obj("Pause Button"));
  for (int i = 0; i < 3; ++i) run.Tap("Ad Text");
  run.For(0.5);
  EXPECT_FALSE(run.Shown("Pause Screen"));
  EXPECT_EQ(run.Obj("Rabbit").Position().y, before.y) << "no jump";
  for (const auto& p : run.Sim().Audio().Plays()) EXPECT_NE(p.clip, "jump");
}

// The draw is one in three over seeds, the same for a seed, and afresh at each visit.
TEST(Interstitial, OneVisitInThreeDrawsTheAdSeededAndAfreshEachVisit) {
  constexpr int kSeeds = 90;
  int shown = 0;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    AdRun run(RunOptions().In("TimeAttack").Seed(seed));
    run.Call("AdController", "ShowInterstitialAd2");
    shown += run.AdShown();
  }
  EXPECT_GT(shown, kSeeds / 3 - 12);
  EXPECT_LT(shown, kSeeds / 3 + 12);

  AdRun again(RunOptions().In("TimeAttack").Seed(SeedDrawing(true)));
  again.Call("AdController", "ShowInterstitialAd2");
  EXPECT_TRUE(again.AdShown()) << "the same seed draws the same";

  // One run, visit after visit: a restart without the ad is a new visit, and so is coming
  // back from the menu after one.
  constexpr int kVisits = 30;
  int shownVisits = 0;
  for (int visit = 0; visit < kVisits; ++visit) {
    again.For(0.1);
    again.Call("AdController", "ShowInterstitialAd2");
    again.For(2 * kDt);
    if (!again.AdShown()) continue;
    ++shownVisits;
    again.Call("AdOverlay", "Close");
    again.For(2 * kDt);
    again.E().LoadScene("TimeAttack");
    again.For(kDt);
  }
  EXPECT_GT(shownVisits, 3);
  EXPECT_LT(shownVisits, kVisits - 3);
}

// The menu's Endless screen with its chest in reach.
void OpenEndless(AdRun& run) {
  run.Click("Endless Button");
  run.For(2.0);  // the chest's eagle has flown in
}

TEST(RewardedAd, TheFirstChestTapOnlyExplainsAndStoresThatAtOnce) {
  AdRun run(RunOptions{});
  OpenEndless(run);
  ASSERT_TRUE(run.Shown("Chest"));
  EXPECT_FALSE(run.Shown("Carrot"));
  run.Click("Chest Tap");
  EXPECT_TRUE(run.Shown("RW Rules"));
  EXPECT_FALSE(run.Shown("Cancel Button"));
  EXPECT_FALSE(run.Shown("EL Board Panel"));
  EXPECT_TRUE(run.P().GetBool(keys::kRuleRW, false));
  run.For(1.0);
  EXPECT_FALSE(run.AdShown());
  run.Click("RW Rules/OK Button");
  EXPECT_TRUE(run.Shown("Cancel Button"));
  run.Click("Chest Tap");
  EXPECT_TRUE(run.AdShown()) << "the explanation is shown once";
}

// Watched to the end: the close control comes, the reward is stored and shown, a tap opens
// the ad's address, and after the close the next rewarded ad is loaded.
TEST(RewardedAd, WatchedToTheEndStoresTheCarrotAndLoadsTheNextAd) {
  AdRun run(RunOptions().With(keys::kRuleRW, true));
  OpenEndless(run);
  run.Click("Chest Tap");
  ASSERT_TRUE(run.AdShown());
  const std::string first = run.AdTitle();
  run.Click("Ad Open");
  EXPECT_EQ(run.Sim().System().Opened(), std::vector<std::string>{"https://skyhop.example/store"});
  run.For(15.0 - 0.3);  // the project's first creative runs 15 s
  EXPECT_FALSE(run.Shown("Ad Close"));
  EXPECT_FALSE(run.P().GetBool(keys::kHasCarrot, false));
  run.For(0.3);
  EXPECT_TRUE(run.Shown("Ad Close"));
  EXPECT_TRUE(run.P().GetBool(keys::kHasCarrot, false));
  EXPECT_TRUE(run.Shown("Carrot"));
  EXPECT_FALSE(run.Shown("Chest"));
  run.Click("Ad Close");
  run.For(0.2);
  EXPECT_FALSE(run.AdShown());
  EXPECT_EQ(run.E().ActiveSceneName(), kMenu);

  run.Click("Chest Tap");
  EXPECT_FALSE(run.AdShown()) << "no rewarded ad while the carrot is held";
  run.P().SetBool(keys::kHasCarrot, false);  // as a big eagle leaves it
  run.Click("Chest Tap");
  ASSERT_TRUE(run.AdShown()) << "the next ad was loaded after the close";
  EXPECT_NE(run.AdTitle(), first) << "the store's next creative";
}

TEST(RewardedAd, ClosedBeforeItsEndPaysNothing) {
  AdRun run(RunOptions().With(keys::kRuleRW, true));
  OpenEndless(run);
  run.Click("Chest Tap");
  ASSERT_TRUE(run.AdShown());
  run.For(5.0);
  run.Call("AdOverlay", "Close");  // as the system's back gesture does
  run.For(20.0);
  EXPECT_FALSE(run.AdShown());
  EXPECT_FALSE(run.P().GetBool(keys::kHasCarrot, false));
  EXPECT_TRUE(run.Shown("Chest"));
  EXPECT_FALSE(run.Shown("Carrot"));
}

TEST(RewardedAd, AChestTapWithTheCarrotHeldOrNoAdLoadedDoesNothing) {
  struct Case {
    const char* ads;
    bool hasCarrot;
    const char* logged;
  };
  const Case cases[] = {
      {"fill", true, nullptr},
      {"empty", false, "ad: load failed: no ad to show"},
      {"fail", false, "ad: load failed: no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ads) + (c.hasCarrot ? " with the carrot" : ""));
    AdRun run(RunOptions().Ads(c.ads).With(keys::kRuleRW, true).With(keys::kHasCarrot, c.hasCarrot));
    OpenEndless(run);
    EXPECT_EQ(run.Shown("Carrot"), c.hasCarrot);
    EXPECT_EQ(run.Shown("Chest"), !c.hasCarrot);
    run.Click("Chest Tap");
    run.For(0.5);
    EXPECT_FALSE(run.AdShown());
    EXPECT_EQ(run.P().GetBool(keys::kHasCarrot, false), c.hasCarrot);
    if (c.logged) {
      EXPECT_TRUE(run.Logged(c.logged));
    }
  }
}

// Tapping the menu's title more often than the setting allows switches ads off from the next
// start on, for good: no ad loads or shows, and every start grants the carrot again, also
// after a big eagle took it.
TEST(DisableAd, TakesEffectAtTheNextStartAndGrantsTheCarrotAfterABigEagleTookIt) {
  TempDir data("ads");
  const fs::path& dir = data.Path();
  {
    AdRun menu(RunOptions().With(keys::kRuleRW, true).Data(dir));
    const int limit = std::stoi(menu.E().GetSettings().Get("ads.disableAfter"));
    for (int i = 0; i < limit; ++i) menu.Click("Ad Switch");
    EXPECT_FALSE(menu.P().GetBool(keys::kNonAd, false)) << "not yet at the limit";
    menu.Click("Ad Switch");
    EXPECT_TRUE(menu.P().GetBool(keys::kNonAd, false));
    EXPECT_FALSE(menu.P().GetBool(keys::kHasCarrot, false));
    OpenEndless(menu);
    EXPECT_TRUE(menu.Shown("Chest")) << "this visit goes on as it started";
    menu.Click("Chest Tap");
    EXPECT_TRUE(menu.AdShown());
  }
  {
    AdRun menu(RunOptions().Data(dir));
    EXPECT_TRUE(menu.P().GetBool(keys::kHasCarrot, false));
    OpenEndless(menu);
    EXPECT_TRUE(menu.Shown("Carrot"));
    EXPECT_FALSE(menu.Shown("Chest"));
    menu.Click("Chest Tap");
    menu.For(0.5);
    EXPECT_FALSE(menu.AdShown());
  }
  AdRun climb(RunOptions().In("EndLess").Seed(SeedDrawing(true)).Data(dir));
  climb.E().Find("EnemyGenerator")->SetActive(false);
  climb.For(3.5);
  SceneObject& climber = *climb.E().FindWithTag("Player");
  ASSERT_NE(climb.E().FindWithTag("Carrot"), nullptr);
  const SceneObject* bigEagle = nullptr;
  for (SceneObject* o : climb.E().AllObjects())
    if (o->IsTemplate() && o->Name() == "Big Eagle") bigEagle = o;
  ASSERT_NE(bigEagle, nullptr);
  SceneObject& hunter = climb.E().Instantiate(*bigEagle, {climber.Position().x - 1.5f, climber.Position().y + 0.3f});
  climb.For(1.5);
  ASSERT_TRUE(hunter.GetComponent<BigEagleController>()->CatchedCarrot());
  EXPECT_FALSE(climb.P().GetBool(keys::kHasCarrot, true));
  climb.Call("AdController", "ShowInterstitialAd2");  // draws 0, but ads are off: a restart
  climb.For(2 * kDt);
  EXPECT_FALSE(climb.AdShown());
  EXPECT_EQ(climb.E().Loads().back(), "EndLess");
  EXPECT_TRUE(climb.P().GetBool(keys::kHasCarrot, false));
  climb.For(0.5);
  ASSERT_NE(climb.E().FindWithTag("Carrot"), nullptr) << "the climb carries it again";
}

}  // namespace
}  // namespace sky::test
