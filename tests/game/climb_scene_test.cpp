// The Time Attack and Endless scene files, run headless as the game runs them: the countdown,
// a climb, the finish sweep and the result panel, pause, and enemies ending an Endless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "climb/ta_camera_controller.h"
#include "app/input_script.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/score_controller.h"
#include "climb/ta_button.h"
#include "climb/ta_player_controller.h"
#include "platform/audio/audio_recorder.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/pixel_art.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/text.h"
#include "shell/store_page.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

const fs::path kProject = SKYHOP_SOURCE_DIR;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kAbsent = -1;

// A headless run of one climb scene with the given character, optionally driven by a script.
class ClimbRun {
 public:
  ClimbRun(const std::string& scene, int character, const std::string& script = "",
           std::vector<SimOptions::Pref> prefs = {}, uint64_t seed = 1) {
    SimOptions o;
    o.seed = seed;
    o.scene = scene;
    o.character = character;
    o.prefs = std::move(prefs);
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    if (!script.empty()) {
      std::ifstream in(script);
      if (!in) throw std::runtime_error("cannot read " + script);
      sim_->SetScript(InputScript::Parse(in, o.dt));
    }
    sim_->Begin();
  }

  void Until(double seconds) { sim_->RunUntil(seconds); }
  double Now() const { return sim_->GetEngine().Time(); }
  Engine& E() { return sim_->GetEngine(); }
  Simulator& Sim() { return *sim_; }

  SceneObject& Obj(const std::string& name) {
    SceneObject* o = E().Find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  bool Shown(const std::string& name) { return Obj(name).ActiveInHierarchy(); }
  std::string TextOf(const std::string& name) { return Obj(name).GetPart<Text>()->Value(); }

  // A tap on a control, as a finger does it: it must be the control under the finger.
  void Tap(const std::string& name) {
    SceneObject& target = Obj(name);
    ASSERT_TRUE(target.ActiveInHierarchy()) << name << " is hidden";
    const Vector2 at = ScreenRect::Resolve(target, sim_->Options().screen).Centre();
    E().GetInput().Press(at);
    Until(Now() + kFrame * 1.5);
    ASSERT_EQ(E().PressedControl(), &target) << name << " is covered by another control";
    E().GetInput().Release(at);
    Until(Now() + kFrame * 1.5);
  }

  std::vector<SceneObject*> Platforms() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : E().AllObjects())
      if (!o->IsTemplate() && (o->CompareTag("Scaffold") || o->CompareTag("Score"))) out.push_back(o);
    return out;
  }
  // The heights of every platform of the column: those in the scene and those the camera has
  // put away far below the view.
  std::vector<float> ColumnHeights() {
    std::vector<float> heights;
    for (SceneObject* p : Platforms())
      if (p->ActiveInHierarchy()) heights.push_back(p->Position().y);
    for (Vector2 at : Obj("Main Camera").GetComponent<TACameraController>()->Shelf().AwayPlaces())
      heights.push_back(at.y);
    return heights;
  }
  int Plays(const std::string& clip) {
    int n = 0;
    for (const auto& p : sim_->Audio().Plays()) n += p.clip == clip;
    return n;
  }
  int PrefInt(const std::string& key) { return E().GetPrefs().GetInt(key, kAbsent); }

 private:
  std::unique_ptr<Simulator> sim_;
};

// The result panel shows the counter's score and the best score in both texts of each pair.
void ExpectResult(ClimbRun& run, int score, int best) {
  EXPECT_TRUE(run.Shown("Result Panel"));
  for (const char* name : {"Score Caption", "Score", "Score Face", "Best Caption", "Best Score",
                           "Best Score Face"})
    EXPECT_TRUE(run.Shown(name)) << name;
  EXPECT_EQ(run.TextOf("Score"), std::to_string(score));
  EXPECT_EQ(run.TextOf("Score Face"), std::to_string(score));
  EXPECT_EQ(run.TextOf("Best Score"), std::to_string(best));
  EXPECT_EQ(run.TextOf("Best Score Face"), std::to_string(best));
  EXPECT_EQ(run.Shown("New Record"), score == best);
  EXPECT_FALSE(run.Shown("Height Count"));
}

struct StartCase {
  const char* scene;
  int character;
  const char* selected;
  const char* other;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.scene << "With" << c.selected; }

class ClimbSceneStart : public testing::TestWithParam<StartCase> {};

TEST_P(ClimbSceneStart, ShowsTheSelectedClimberAndCountsDownThree) {
  const StartCase& c = GetParam();
  ClimbRun run(c.scene, c.character);
  run.Until(0.1);
  EXPECT_TRUE(run.Shown(c.selected));
  EXPECT_FALSE(run.Shown(c.other));
  const Vector2 at = run.Obj(c.selected).Position();
  EXPECT_FLOAT_EQ(at.x, -1.0f);
  EXPECT_NEAR(at.y, 1.085f, 0.01f);  // standing on the ground
  const auto platforms = run.Platforms();
  ASSERT_EQ(platforms.size(), 1u);
  EXPECT_FLOAT_EQ(platforms[0]->Position().y, 3.0f);
  EXPECT_FLOAT_EQ(std::fabs(platforms[0]->Position().x), 1.0f);
  EXPECT_EQ(run.Plays("countdown"), 1);
  ASSERT_EQ(run.Sim().Audio().Loops().size(), 1u);
  EXPECT_EQ(run.Sim().Audio().Loops().begin()->second.clip, "climb");

  for (const auto& [t, shown] : std::vector<std::pair<double, const char*>>{{0.1, "3"}, {1.5, "2"}, {2.5, "1"}}) {
    run.Until(t);
    EXPECT_TRUE(run.Shown("Count Down Face"));
    EXPECT_EQ(run.TextOf("Count Down"), shown);
    EXPECT_EQ(run.TextOf("Count Down Face"), shown);
    EXPECT_FALSE(run.Shown("Pause Button"));
  }
  run.Until(3.2);
  EXPECT_FALSE(run.Shown("Count Down"));
  EXPECT_TRUE(run.Shown("Pause Button"));
  if (std::string(c.scene) == "TimeAttack") {
    EXPECT_TRUE(run.Shown("Time Left Face"));
    EXPECT_EQ(run.TextOf("Time Left Face"), "30");
  }
  for (const char* hidden : {"Result Panel", "Pause Screen", "Height Count", "Score Counter"})
    EXPECT_FALSE(run.Shown(hidden)) << hidden;
}

INSTANTIATE_TEST_SUITE_P(BothModesBothClimbers, ClimbSceneStart,
                         testing::Values(StartCase{"TimeAttack", 1, "Rabbit", "Squirrel"},
                                         StartCase{"TimeAttack", 2, "Squirrel", "Rabbit"},
                                         StartCase{"EndLess", 1, "Rabbit", "Squirrel"},
                                         StartCase{"EndLess", 2, "Squirrel", "Rabbit"}),
                         test::CaseName());

// The loader checks that a picture's sheet exists but not its frame; a misspelt frame would
// just be invisible.
TEST(ClimbScenes, EveryPictureNamesAnExistingFrame) {
  std::map<std::string, PixelSheet> sheets;
  int checked = 0;
  auto check = [&](const std::string& picture, const std::string& where) {
    if (picture.empty()) return;
    const auto colon = picture.find(':');
    const std::string sheet = picture.substr(0, colon);
    if (!sheets.count(sheet))
      sheets[sheet] = PixelArt::LoadFile((kProject / "assets" / "sprites" / (sheet + ".pix")).string());
    if (colon != std::string::npos) {
      EXPECT_NE(sheets[sheet].Find(picture.substr(colon + 1)), nullptr) << where << ": " << picture;
      ++checked;
    }
  };
  for (const char* scene : {"TimeAttack", "EndLess"}) {
    ClimbRun run(scene, 1);
    checked = 0;
    for (SceneObject* o : run.E().AllObjects()) {
      if (o->GetPart<Sprite>()) check(o->GetPart<Sprite>()->Image(), std::string(scene) + "/" + o->Path());
      if (o->GetPart<Image>()) check(o->GetPart<Image>()->Picture(), std::string(scene) + "/" + o->Path());
    }
    EXPECT_GT(checked, 0) << scene << ": no picture found to check";
  }
}

// The Endless night skies cross-fade without a star showing twice: every star of the first
// night sits on one of the dark night's. The moon is a sprite of its own over the dark sky,
// hidden at the start, not repeated beside the view, on the sky's pixel grid over no star, and
// not painted into the sky as well.
TEST(EndLessScene, NightStarsSitOnTheDarkNightsAndTheMoonIsOneSpriteOverTheDarkSky) {
  ClimbRun run("EndLess", 1);
  const Sprite& moon = *run.Obj("Moon").GetPart<Sprite>();
  const Sprite& dark = *run.Obj("Dark Night Sky").GetPart<Sprite>();
  EXPECT_EQ(moon.GetColor().a, 0.0f);
  EXPECT_FALSE(moon.RepeatX());
  EXPECT_GT(moon.Order(), dark.Order());

  const auto sheet = [](const std::string& picture) {
    return PixelArt::LoadFile((kProject / "assets" / "sprites" / (picture + ".pix")).string());
  };
  const PixelSheet nightSheet = sheet("sky_night"), darkSheet = sheet("sky_darknight");
  const PixelSheet::Frame* night = nightSheet.Find("sky");
  const PixelSheet::Frame* darkSky = darkSheet.Find(dark.Image().substr(dark.Image().find(':') + 1));
  const PixelSheet::Frame* moonArt = darkSheet.Find(moon.Image().substr(moon.Image().find(':') + 1));
  ASSERT_TRUE(night && darkSky && moonArt);
  ASSERT_EQ(night->image.width, darkSky->image.width);
  ASSERT_EQ(night->image.height, darkSky->image.height);
  // The skies are dark blues; stars and the moon are light.
  const auto light = [](uint32_t p) {
    return (p & 0xFF) != 0 && std::max({p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF}) >= 0xB0;
  };
  int stars = 0;
  for (int y = 0; y < night->image.height; ++y)
    for (int x = 0; x < night->image.width; ++x) {
      if (!light(night->image.At(x, y))) continue;
      ++stars;
      EXPECT_TRUE(light(darkSky->image.At(x, y))) << "night star at " << x << "," << y << " alone";
    }
  EXPECT_GT(stars, 20);

  const float ppu = static_cast<float>(darkSheet.pixelsPerUnit);
  const Vector2 at = run.Obj("Moon").LocalPosition();
  const float left = darkSky->pivotX + at.x * ppu - moonArt->pivotX;
  const float top = darkSky->pivotY - at.y * ppu - moonArt->pivotY;
  ASSERT_NEAR(left, std::round(left), 0.01f);
  ASSERT_NEAR(top, std::round(top), 0.01f);
  std::vector<uint32_t> moonColours;
  for (int y = 0; y < moonArt->image.height; ++y)
    for (int x = 0; x < moonArt->image.width; ++x) {
      const uint32_t p = moonArt->image.At(x, y);
      if ((p & 0xFF) == 0) continue;
      moonColours.push_back(p);
      const int sx = static_cast<int>(std::lround(left)) + x, sy = static_cast<int>(std::lround(top)) + y;
      ASSERT_TRUE(sx >= 0 && sy >= 0 && sx < darkSky->image.width && sy < darkSky->image.height);
      EXPECT_FALSE(light(darkSky->image.At(sx, sy))) << "the moon hides a star at " << sx << "," << sy;
    }
  ASSERT_FALSE(moonColours.empty());
  for (uint32_t p : darkSky->image.rgba)
    EXPECT_EQ(std::count(moonColours.begin(), moonColours.end(), p), 0) << "moon colour in the dark sky";
}

// One gesture, as a player would make it: towards the lane of the lowest platform above the
// climber (a straight tap when it is in the same lane). Only while the climber stands.
void ClimbTowardsNextPlatform(ClimbRun& run, const std::string& climberName) {
  SceneObject& climber = run.Obj(climberName);
  if (!climber.GetComponent<TAPlayerController>()->IsGrounded()) return;
  const Vector2 at = climber.Position();
  const SceneObject* next = nullptr;
  for (SceneObject* p : run.Platforms())
    if (p->Position().y > at.y && (!next || p->Position().y < next->Position().y)) next = p;
  if (!next) return;
  const float dx = next->Position().x - at.x;
  const float swipe = dx > 1.0f ? 200.0f : dx < -1.0f ? -200.0f : 0.0f;
  run.E().GetInput().Press({540.0f, 900.0f});
  run.Until(run.Now() + kFrame * 1.5);
  run.E().GetInput().Release({540.0f + swipe, 900.0f});
  run.Until(run.Now() + kFrame * 1.5);
}

// Climbs until `until`, one gesture every 0.75 s from the end of the countdown on.
void Climb(ClimbRun& run, const std::string& climberName, double until) {
  constexpr double kFirst = 3.25, kEvery = 0.75;
  const double next = kFirst + std::ceil(std::max(0.0, run.Now() - kFirst) / kEvery - 1e-9) * kEvery;
  for (double t = next; t < until; t += kEvery) {
    run.Until(t);
    ClimbTowardsNextPlatform(run, climberName);
  }
  run.Until(until);
}

// Enemies cross the view from the first frame; tests of the climb itself keep them away.
void WithoutEnemies(ClimbRun& run) { run.Obj("EnemyGenerator").SetActive(false); }

TEST(TimeAttackScene, AClimbEndsAtTheTimeLimitAndTheSweepCountsEveryPlatform) {
  ClimbRun run("TimeAttack", 1);
  WithoutEnemies(run);
  auto& climber = *run.Obj("Rabbit").GetComponent<TAPlayerController>();

  Climb(run, "Rabbit", 20.0);
  EXPECT_GT(run.ColumnHeights().size(), 10u);
  EXPECT_GT(run.Obj("Main Camera").Position().y, 20.0f);  // the view follows the landings
  EXPECT_EQ(run.TextOf("Time Left Face"), "13");

  Climb(run, "Rabbit", 32.4);  // the last jump has landed when the time is up
  run.Until(32.9);
  EXPECT_FALSE(climber.IsGameOver());
  run.Until(33.2);
  EXPECT_TRUE(climber.IsGameOver());
  EXPECT_FALSE(run.Shown("Pause Button"));
  // Every platform below the climber was landed on; one more waits above it.
  const float end = run.Obj("Rabbit").Position().y;
  int below = 0;
  for (float y : run.ColumnHeights()) below += y < end;
  EXPECT_EQ(static_cast<int>(run.ColumnHeights().size()), below + 1);
  EXPECT_GT(below, 30);
  EXPECT_EQ(run.Plays("jump"), below);

  run.Until(34.5);  // a second after the limit the view drops to the bottom of the column
  EXPECT_FALSE(run.Shown("Time Left"));
  EXPECT_TRUE(run.Shown("Score Counter"));
  EXPECT_TRUE(run.Shown("Height Count Face"));
  EXPECT_FLOAT_EQ(run.Obj("Main Camera").Position().y, 3.0f);
  EXPECT_FALSE(run.Shown("Result Panel"));

  run.Until(40.0);  // mid-sweep: the running count rides at the top of the view
  const auto& counter = *run.Obj("Score Counter").GetComponent<ScoreController>();
  EXPECT_GT(counter.Score(), 0);
  EXPECT_LT(counter.Score(), below);
  EXPECT_EQ(run.TextOf("Height Count"), std::to_string(counter.Score()));
  EXPECT_EQ(run.TextOf("Height Count Face"), std::to_string(counter.Score()));

  run.Until(48.0);
  const int score = counter.Score();
  EXPECT_EQ(score, below);  // each platform once, none above the climber
  EXPECT_EQ(run.Plays("score"), score);
  ExpectResult(run, score, score);
  EXPECT_EQ(run.PrefInt("TABestScore"), score);
  EXPECT_EQ(run.PrefInt("ELBestScore"), kAbsent);

  run.Tap("Share Button");
  ASSERT_EQ(run.Sim().System().SharedItems().size(), 1u);
  EXPECT_EQ(run.Sim().System().SharedItems()[0].text, StorePage::kShareText);
  run.Tap("Review Button");
  EXPECT_EQ(run.Sim().System().Opened().size(), 1u);
  run.Tap("Retry Button");
  EXPECT_EQ(run.E().Loads(), (std::vector<std::string>{"TimeAttack", "TimeAttack"}));
  EXPECT_EQ(run.Platforms().size(), 1u);
}

// Pausing stops only the climber; the result panel then keeps a higher stored best.
TEST(TimeAttackScene, PauseResumeAndAResultBelowTheStoredBest) {
  ClimbRun run("TimeAttack", 2, "", {{"TABestScore", "int", "999"}});
  WithoutEnemies(run);
  run.Until(5.0);
  run.Tap("Pause Button");
  EXPECT_TRUE(run.Shown("Pause Screen"));
  EXPECT_FALSE(run.Shown("Pause Button"));
  EXPECT_EQ(run.Plays("open"), 1);
  run.Until(7.0);
  auto& climber = *run.Obj("Squirrel").GetComponent<TAPlayerController>();
  EXPECT_TRUE(climber.IsPaused());
  run.Tap("Resume Button");
  EXPECT_FALSE(run.Shown("Pause Screen"));
  EXPECT_TRUE(run.Shown("Pause Button"));
  EXPECT_EQ(run.Plays("close"), 1);
  EXPECT_FALSE(climber.IsPaused());

  run.Until(37.0);  // no climbing: the sweep ends at once
  ExpectResult(run, 0, 999);
  EXPECT_EQ(run.PrefInt("TABestScore"), 999);
}

// Endless has no time limit: without enemies the climb goes on; once they fly, one of them
// ends the run (a small eagle's hit, or a big one carrying the climber off).
TEST(EndLessScene, NoTimeLimitAndTheEnemiesEndTheRun) {
  ClimbRun run("EndLess", 1);
  WithoutEnemies(run);
  auto& climber = *run.Obj("Rabbit").GetComponent<TAPlayerController>();
  EXPECT_EQ(run.E().Find("Time Left"), nullptr);
  Climb(run, "Rabbit", 40.0);
  EXPECT_FALSE(climber.IsGameOver());
  EXPECT_GT(run.ColumnHeights().size(), 30u);

  run.Obj("EnemyGenerator").SetActive(true);
  double over = 0;
  for (double t = 40.0; t < 100.0 && !climber.IsGameOver(); t += 0.75) {
    run.Until(t);
    ClimbTowardsNextPlatform(run, "Rabbit");
    over = run.Now();
  }
  ASSERT_TRUE(climber.IsGameOver());
  EXPECT_EQ(run.Obj("Rabbit").GetPart<Animator>()->State(), "Hurt");
  EXPECT_FALSE(run.Shown("Pause Button"));
  // The Endless camera follows on for 2 s, then sweeps from the bottom at 14 units a second.
  run.Until(over + 2.0 + 1.0 + 250.0 / 14.0);
  const int score = run.Obj("Score Counter").GetComponent<ScoreController>()->Score();
  EXPECT_GT(score, 30);
  ExpectResult(run, score, score);
  EXPECT_EQ(run.PrefInt("ELBestScore"), score);
  EXPECT_EQ(run.PrefInt("TABestScore"), kAbsent);
}

// The sample script (seed 27, enemies flying) plays a whole run through to the result panel.
TEST(TimeAttackScene, TheSampleScriptPlaysARunToTheResult) {
  ClimbRun run("TimeAttack", 1, (kProject / "tests/game/scripts/ta_climb.txt").string(), {}, 27);
  run.Until(48.0);
  EXPECT_GT(run.Plays("jump"), 5);
  EXPECT_TRUE(run.Obj("Rabbit").GetComponent<TAPlayerController>()->IsGameOver());
  const int score = run.Obj("Score Counter").GetComponent<ScoreController>()->Score();
  ExpectResult(run, score, score);
  EXPECT_EQ(run.PrefInt("TABestScore"), score > 0 ? score : kAbsent);
}

}  // namespace
}  // namespace sky
