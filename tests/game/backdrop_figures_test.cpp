// The backdrop figures over small scenes of their own: the Time Attack timeline (ground
// figures' windows, the eagle and the big eagle gated by the view, the dragon, the star) and the
// Endless chain.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../support/engine_harness.h"
#include "app/register_components.h"
#include "platform/gfx/sprite.h"

namespace sky {
namespace {

constexpr float kDt = 1.0f / 64.0f;  // exact steps, so walks add up without rounding

struct TimeAttackStart {
  float slugX = 5.0f;
  float eagleX = 3.5f;
  float viewY = 3.0f;
  float dragonX = 2.5f;
};

std::string TimeAttackScene(const TimeAttackStart& s) {
  auto n = [](float v) { return std::to_string(v); };
  return R"({"scene": "Figures", "gravity": [0, 0], "objects": [
    {"name": "View", "position": [0, )" + n(s.viewY) + R"(], "children": [
      {"name": "Far Eagle", "position": [)" + n(s.eagleX) + R"(, 3]},
      {"name": "Far Big Eagle", "position": [-3.8, 2]},
      {"name": "Far Dragon", "position": [)" + n(s.dragonX) + R"(, 1],
       "sprite": {"color": [1, 1, 1, 1]}},
      {"name": "Star", "position": [-4, 4]}]},
    {"name": "Slug", "position": [)" + n(s.slugX) + R"(, 0.7]},
    {"name": "Ant", "active": false, "position": [4, 0.7]},
    {"name": "Ground Squirrel", "position": [12, 0.7]},
    {"name": "Opossum", "position": [4, 0.7]},
    {"name": "Figures", "components": [{"type": "MobController", "fields": {
      "cameraObj": "View", "slugObj": "Slug", "antObj": "Ant", "squirrelObj": "Ground Squirrel",
      "opossumObj": "Opossum", "eagleObj": "Far Eagle", "bigEagleObj": "Far Big Eagle",
      "dragonObj": "Far Dragon", "starObj": "Star"}}]}]})";
}

struct FigureRun {
  FigureRun(const std::string& scene, const std::string& json) {
    RegisterComponents(h.Registry());
    h.WriteScene(scene, json);
    h.Start(scene);
  }
  SceneObject& Obj(const std::string& name) { return *h.E().Find(name); }
  float X(const std::string& name) { return Obj(name).LocalPosition().x; }
  // Runs until `t` seconds of scene time.
  void RunUntil(double t) {
    while (h.E().Time() < t - 1e-9) h.E().Frame(kDt);
  }
  test::EngineHarness h;
};

TEST(BackdropTimeAttack, TheSlugWalksInItsSixteenSecondsUntilItsEndAndStaysThere) {
  struct Case {
    float from;
    float stopsAt;
    double stoppedBy;
  };
  // From 5: the window closes after 8 units; from -4: the end, half a unit on, comes first.
  for (const Case& c : {Case{5.0f, -3.0f, 16.1}, Case{-4.0f, -4.5f, 1.05}}) {
    SCOPED_TRACE("slug from " + std::to_string(c.from));
    TimeAttackStart start;
    start.slugX = c.from;
    FigureRun run("Figures", TimeAttackScene(start));
    run.RunUntil(c.stoppedBy);
    const float stopped = run.X("Slug");
    EXPECT_NEAR(stopped, c.stopsAt, kDt);
    run.RunUntil(30.0);
    EXPECT_EQ(run.X("Slug"), stopped);
  }
}

TEST(BackdropTimeAttack, EachFigureMovesOnlyFromItsTurnInTheTimeline) {
  FigureRun run("Figures", TimeAttackScene({}));
  std::map<int, std::map<std::string, Vector2>> at;  // whole seconds -> figure -> position
  for (int t : {1, 15, 17, 24, 26, 31, 33, 47, 49, 63, 65, 70}) {
    run.RunUntil(t);
    for (const char* f : {"Ant", "Ground Squirrel", "Opossum", "Star"})
      at[t][f] = run.Obj(f).LocalPosition();
    if (t == 15) {
      EXPECT_FALSE(run.Obj("Ant").ActiveSelf());
    }
    if (t == 17) {
      EXPECT_TRUE(run.Obj("Ant").ActiveSelf());
    }
  }
  auto dx = [&](const char* f, int from, int to) { return at[to][f].x - at[from][f].x; };
  constexpr float kStep = 0.05f;  // slack of a few frames at either end of a window
  // Ant from 16 s to 32 s at 0.5 per second.
  EXPECT_EQ(dx("Ant", 1, 15), 0.0f);
  EXPECT_NEAR(dx("Ant", 17, 31), -7.0f, kStep);
  EXPECT_EQ(dx("Ant", 33, 70), 0.0f);
  // Squirrel from 32 s to 48 s at 1 per second (from x = 12 it stays short of its end).
  EXPECT_EQ(dx("Ground Squirrel", 1, 31), 0.0f);
  EXPECT_NEAR(dx("Ground Squirrel", 33, 47), -14.0f, kStep);
  EXPECT_EQ(dx("Ground Squirrel", 49, 70), 0.0f);
  // Opossum from 48 s to 64 s at 0.5 per second.
  EXPECT_EQ(dx("Opossum", 1, 47), 0.0f);
  EXPECT_NEAR(dx("Opossum", 49, 63), -7.0f, kStep);
  EXPECT_EQ(dx("Opossum", 65, 70), 0.0f);
  // The star falls from 25 s, one unit right and half a unit down per second, until x = 7.
  EXPECT_EQ(at[24]["Star"], (Vector2{-4.0f, 4.0f}));
  EXPECT_NEAR(at[33]["Star"].x - at[26]["Star"].x, 7.0f, kStep);
  EXPECT_NEAR(at[33]["Star"].y - at[26]["Star"].y, -3.5f, kStep);
  EXPECT_GE(at[65]["Star"].x, 7.0f);
  EXPECT_EQ(at[70]["Star"], at[65]["Star"]);
}

TEST(BackdropTimeAttack, TheBigEagleWaitsForTheEagleAndFliesOnlyWhileTheViewIsAboveTwenty) {
  TimeAttackStart start;
  start.eagleX = -3.0f;  // two seconds from its end at -4
  start.viewY = 25.0f;
  FigureRun run("Figures", TimeAttackScene(start));
  SceneObject& view = run.Obj("View");
  run.RunUntil(1.9);
  EXPECT_EQ(run.X("Far Big Eagle"), -3.8f);
  run.RunUntil(3.0);
  EXPECT_LE(run.X("Far Eagle"), -4.0f);
  EXPECT_NEAR(run.X("Far Big Eagle"), -3.8f + 1.0f, 2 * kDt);
  struct Step {
    float viewY;
    bool moves;
  };
  for (const Step& s : {Step{20.0f, false}, Step{20.5f, true}, Step{3.0f, false}, Step{40.0f, true}}) {
    SCOPED_TRACE("view at " + std::to_string(s.viewY));
    view.SetPosition({0.0f, s.viewY});
    const float before = run.X("Far Big Eagle");
    run.RunUntil(run.h.E().Time() + 0.5);
    EXPECT_NEAR(run.X("Far Big Eagle") - before, s.moves ? 0.5f : 0.0f, 2 * kDt);
  }
  run.RunUntil(20.0);
  EXPECT_GE(run.X("Far Big Eagle"), 5.0f);
  EXPECT_LT(run.X("Far Big Eagle"), 5.0f + kDt);
}

TEST(BackdropTimeAttack, TheDragonFadesInDriftsAndGrowsFromSixteenSecondsEachUntilItsOwnLimit) {
  TimeAttackStart start;
  start.dragonX = -5.0f;  // its drift ends after 2.5 s, long before it has grown
  FigureRun run("Figures", TimeAttackScene(start));
  SceneObject& dragon = run.Obj("Far Dragon");
  auto alpha = [&] { return dragon.GetPart<Sprite>()->GetColor().a; };
  run.RunUntil(15.9);
  EXPECT_EQ(alpha(), 1.0f);
  EXPECT_EQ(dragon.LocalPosition().x, -5.0f);
  EXPECT_EQ(dragon.LocalScale(), (Vector2{1.0f, 1.0f}));
  run.RunUntil(16.1);
  EXPECT_LT(alpha(), 0.01f);  // drops to nearly nothing, then fades in over 20 s

  run.RunUntil(26.0);
  EXPECT_NEAR(alpha(), 0.5f, 0.01f);
  const float drifted = dragon.LocalPosition().x;
  EXPECT_LE(drifted, -6.0f);
  EXPECT_GT(drifted, -6.0f - 0.4f * kDt);
  EXPECT_NEAR(dragon.LocalScale().x, 1.0f + 10.0f / 2.5f, 0.05f);  // still growing
  EXPECT_EQ(dragon.LocalScale().y, dragon.LocalScale().x);

  run.RunUntil(33.0);
  const Vector2 grown = dragon.LocalScale();
  EXPECT_GE(grown.x, 7.0f);
  EXPECT_LT(grown.x, 7.0f + kDt / 2.5f);
  run.RunUntil(46.0);
  EXPECT_EQ(dragon.LocalScale(), grown);
  EXPECT_EQ(dragon.LocalPosition().x, drifted);
  EXPECT_NEAR(alpha(), 1.5f, 0.01f);  // the opacity goes on rising; above 1 shows as opaque
}

std::string EndlessScene() {
  return R"({"scene": "Chain", "gravity": [0, 0], "objects": [
    {"name": "View", "position": [0, 3], "children": [{"name": "Star", "position": [-4, 4]}]},
    {"name": "Slug", "position": [-3, 0.7]},
    {"name": "Ant", "active": false, "position": [-2, 0.7]},
    {"name": "Ground Squirrel", "active": false, "position": [-1, 0.7]},
    {"name": "Figures", "components": [{"type": "ELMobController", "fields": {
      "slugObj": "Slug", "antObj": "Ant", "squirrelObj": "Ground Squirrel",
      "starObj": "Star"}}]}]})";
}

TEST(BackdropEndless, EachGroundFigureAppearsAndStartsInTheFrameThePreviousOneIsThrough) {
  FigureRun run("Chain", EndlessScene());
  SceneObject& ant = run.Obj("Ant");
  SceneObject& squirrel = run.Obj("Ground Squirrel");
  bool antShown = false, squirrelShown = false;
  while (run.h.E().Time() < 12.0) {
    const float slugBefore = run.X("Slug");
    const float antBefore = run.X("Ant");
    run.h.E().Frame(kDt);
    // The slug's walk ends in the first frame that finds it at -4; the ant then shows and
    // takes its first step in that same frame. Likewise the squirrel after the ant at -5.
    ASSERT_EQ(ant.ActiveSelf(), slugBefore <= -4.0f) << "at " << run.h.E().Time();
    ASSERT_EQ(squirrel.ActiveSelf(), antShown && antBefore <= -5.0f) << "at " << run.h.E().Time();
    if (ant.ActiveSelf() && !antShown) {
      EXPECT_EQ(run.X("Ant"), -2.0f - kDt);
    }
    if (squirrel.ActiveSelf() && !squirrelShown) {
      EXPECT_EQ(run.X("Ground Squirrel"), -1.0f - kDt);
    }
    antShown = ant.ActiveSelf();
    squirrelShown = squirrel.ActiveSelf();
  }
  EXPECT_EQ(run.X("Slug"), -4.0f);
  EXPECT_EQ(run.X("Ant"), -5.0f);
  EXPECT_EQ(run.X("Ground Squirrel"), -5.0f);
  // The star fell from scene start until x = 7, independently of the chain.
  EXPECT_EQ(run.X("Star"), 7.0f);
  EXPECT_EQ(run.Obj("Star").LocalPosition().y, 4.0f - 0.5f * 11.0f);
}

}  // namespace
}  // namespace sky
