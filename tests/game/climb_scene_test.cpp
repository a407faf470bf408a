// The Time Attack and Endless scene files, run headless as the game runs them: the countdown,
// a scripted climb, the finish sweep and the result panel, pause, and an Endless enemy hit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/input_script.h"
#include "app/simulator.h"
#include "climb/score_controller.h"
#include "climb/ta_button.h"
#include "climb/ta_player_controller.h"
#include "platform/audio/audio_recorder.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/pixel_art.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/text.h"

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
           std::vector<SimOptions::Pref> prefs = {}, const std::string& scenesDir = "") {
    SimOptions o;
    o.scene = scene;
    o.character = character;
    o.prefs = std::move(prefs);
    o.scenesDir = scenesDir;
    sim_ = std::make_unique<Simulator>(o);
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
  std::string TextOf(const std::string& name) { return Obj(name).text->Value(); }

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
                                         StartCase{"EndLess", 2, "Squirrel", "Rabbit"}));

// The loader checks that a picture's sheet exists but not its frame; a misspelt frame would
// just be invisible.
TEST(ClimbScenes, EveryPictureNamesAnExistingFrame) {
  std::map<std::string, PixelSheet> sheets;
  auto check = [&](const std::string& picture, const std::string& where) {
    if (picture.empty()) return;
    const auto colon = picture.find(':');
    const std::string sheet = picture.substr(0, colon);
    if (!sheets.count(sheet))
      sheets[sheet] = PixelArt::LoadFile((kProject / "assets" / "sprites" / (sheet + ".pix")).string());
    if (colon != std::string::npos) {
      EXPECT_NE(sheets[sheet].Find(picture.substr(colon + 1)), nullptr) << where << ": " << picture;
    }
  };
  for (const char* scene : {"TimeAttack", "EndLess"}) {
    ClimbRun run(scene, 1);
    for (SceneObject* o : run.E().AllObjects()) {
      if (o->sprite) check(o->sprite->Image(), std::string(scene) + "/" + o->Path());
      if (o->image) check(o->image->Picture(), std::string(scene) + "/" + o->Path());
    }
  }
}

// tests/game/scripts/ta_climb.txt, the sample script of the seed-1 run: one gesture per
// platform, then the time limit, the sweep and the result.
TEST(TimeAttackScene, ScriptedClimbEndsAtTheTimeLimitAndStoresTheBest) {
  ClimbRun run("TimeAttack", 1, (kProject / "tests/game/scripts/ta_climb.txt").string());
  auto& climber = *run.Obj("Rabbit").GetComponent<TAPlayerController>();

  run.Until(20.0);
  EXPECT_GT(run.Platforms().size(), 10u);
  EXPECT_GT(run.Obj("Main Camera").Position().y, 20.0f);  // the view follows the landings
  EXPECT_EQ(run.TextOf("Time Left Face"), "13");
  EXPECT_GT(run.Plays("jump"), 10);

  run.Until(32.9);
  EXPECT_FALSE(climber.IsGameOver());
  run.Until(33.2);
  EXPECT_TRUE(climber.IsGameOver());
  EXPECT_FALSE(run.Shown("Pause Button"));
  const Vector2 end = run.Obj("Rabbit").Position();
  // Every platform below the climber was landed on; one more waits above it.
  int below = 0;
  for (SceneObject* p : run.Platforms()) below += p->Position().y < end.y;
  EXPECT_EQ(static_cast<int>(run.Platforms().size()), below + 1);
  EXPECT_GT(below, 30);

  run.Until(34.5);  // a second after the limit the view drops to the bottom of the column
  EXPECT_FALSE(run.Shown("Time Left"));
  EXPECT_TRUE(run.Shown("Score Counter"));
  EXPECT_FLOAT_EQ(run.Obj("Main Camera").Position().y, 3.0f);
  EXPECT_FALSE(run.Shown("Result Panel"));

  run.Until(48.0);
  const int score = run.Obj("Score Counter").GetComponent<ScoreController>()->Score();
  EXPECT_EQ(score, below);  // the sweep counts each platform once
  EXPECT_EQ(run.Plays("score"), score);
  ExpectResult(run, score, score);
  EXPECT_EQ(run.PrefInt("TABestScore"), score);
  EXPECT_EQ(run.PrefInt("ELBestScore"), kAbsent);

  run.Tap("Share Button");
  ASSERT_EQ(run.Sim().System().SharedItems().size(), 1u);
  EXPECT_EQ(run.Sim().System().SharedItems()[0].text, TAButton::kShareText);
  run.Tap("Review Button");
  EXPECT_EQ(run.Sim().System().Opened().size(), 1u);
  run.Tap("Retry Button");
  EXPECT_EQ(run.E().Loads(), (std::vector<std::string>{"TimeAttack", "TimeAttack"}));
  EXPECT_EQ(run.Platforms().size(), 1u);
}

// Pausing stops only the climber; the result panel then keeps a higher stored best.
TEST(TimeAttackScene, PauseResumeAndAResultBelowTheStoredBest) {
  ClimbRun run("TimeAttack", 2, "", {{"TABestScore", "int", "999"}});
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

// Endless has no time limit: the run ends when a "Mob" body reaches the climber. The scene file
// is copied with one such body added across both lanes at height 10.5.
TEST(EndLessScene, AnEnemyHitEndsTheRunAndStoresTheEndlessBest) {
  std::string pattern = (fs::temp_directory_path() / "skyhop-endless-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  fs::copy(kProject / "scenes" / "templates", dir / "templates", fs::copy_options::recursive);
  nlohmann::json scene;
  std::ifstream(kProject / "scenes" / "EndLess.json") >> scene;
  scene["objects"].push_back({{"name", "Test Mob"}, {"tag", "Mob"}, {"position", {0, 10.5}},
                              {"box", {{"size", {6, 0.4}}, {"trigger", true}}}});
  std::ofstream(dir / "EndLess.json") << scene.dump();

  {
    ClimbRun run("EndLess", 1, (kProject / "tests/game/scripts/ta_climb.txt").string(), {},
                 dir.string());
    auto& climber = *run.Obj("Rabbit").GetComponent<TAPlayerController>();
    run.Until(8.0);
    EXPECT_TRUE(climber.TouchedMob());
    EXPECT_TRUE(climber.IsGameOver());
    EXPECT_EQ(run.Obj("Rabbit").animator->State(), "Hurt");
    EXPECT_FALSE(run.Shown("Pause Button"));
    run.Until(14.0);
    const int score = run.Obj("Score Counter").GetComponent<ScoreController>()->Score();
    EXPECT_GT(score, 1);  // the platforms at 3 and 6 at least, below the hit
    ExpectResult(run, score, score);
    EXPECT_EQ(run.PrefInt("ELBestScore"), score);
    EXPECT_EQ(run.PrefInt("TABestScore"), kAbsent);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
