// The enemy generator over a small scene of its own: the spawn clock, the sides and start
// heights of small enemies, the big enemy that follows each of them, the height bands that set
// the interval, and the flights of both.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/engine_harness.h"
#include "app/register_components.h"
#include "climb/big_eagle_controller.h"
#include "climb/eagle_controller.h"
#include "climb/enemy_generator.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"

namespace sky {
namespace {

// The generator stands at height `y`, its anchors 3.5 to each side one unit lower (as in the
// climb scenes, where all three ride on the view).
std::string GeneratorScene(float y) {
  const std::string h = std::to_string(y);
  const std::string hAnchor = std::to_string(y - 1.0f);
  return R"({"scene": "Enemies", "gravity": [0, 0], "objects": [
    {"name": "Small Eagle", "template": true, "tag": "Mob", "sprite": {},
     "body": {"type": "kinematic"}, "box": {"size": [0.8, 0.4], "trigger": true},
     "components": [{"type": "EagleController"}],
     "children": [{"name": "Sensor", "box": {"size": [0.6, 0.3]},
                   "components": [{"type": "EagleSensor"}]}]},
    {"name": "Small Dragon", "template": true, "tag": "Mob", "sprite": {},
     "body": {"type": "kinematic"}, "box": {"size": [0.9, 0.45], "trigger": true},
     "components": [{"type": "EagleController"}]},
    {"name": "Big Eagle", "template": true, "sprite": {},
     "box": {"size": [1.4, 0.8], "trigger": true}, "components": [{"type": "BigEagleController"}]},
    {"name": "Big Dragon", "template": true, "tag": "Dragon", "sprite": {},
     "box": {"size": [1.8, 1.0], "trigger": true}, "components": [{"type": "BigEagleController"}]},
    {"name": "Clone Left", "position": [-3.5, )" + hAnchor + R"(]},
    {"name": "Clone Right", "position": [3.5, )" + hAnchor + R"(]},
    {"name": "Generator", "position": [0, )" + h + R"(], "components": [{"type": "EnemyGenerator",
     "fields": {"eagleObj": "Small Eagle", "bigEagleObj": "Big Eagle", "dragonObj": "Small Dragon",
                "bigDragonObj": "Big Dragon", "cloneRight": "Clone Right",
                "cloneLeft": "Clone Left"}}]}]})";
}

// What a copy looked like at the end of the frame that made it.
struct Spawn {
  int id;  // copies that are done are freed: they are followed by id
  std::string name;
  double time;
  std::string parent;
  bool flip;
  Vector2 local;
  Vector2 world;
  Vector2 scale;
  float spanBefore;
  float spanAfter;
};

// Runs the generator's scene and notes every copy the frame it appears.
class GeneratorRun {
 public:
  explicit GeneratorRun(float y, uint64_t seed = 1) {
    RegisterComponents(h.Registry());
    h.WriteScene("Enemies", GeneratorScene(y));
    h.Start("Enemies", seed);
    for (const SceneObject* o : h.E().AllObjects()) lastId_ = std::max(lastId_, o->Id());
  }

  EnemyGenerator& Generator() { return *h.E().Find("Generator")->GetComponent<EnemyGenerator>(); }

  // One frame; returns the copies it made.
  std::vector<Spawn> Frame(float dt) {
    const float spanBefore = generatorStarted_ ? Generator().Span() : EnemyGenerator::kStartSpan;
    h.E().Frame(dt);
    generatorStarted_ = true;
    std::vector<Spawn> made;
    int newest = lastId_;
    for (SceneObject* copy : h.E().AllObjects()) {
      SceneObject& o = *copy;
      if (o.Id() <= lastId_) continue;
      newest = std::max(newest, o.Id());
      if (o.IsTemplate() || o.Name() == "Sensor") continue;
      made.push_back({o.Id(), o.Name(), h.E().Time(), o.Parent() ? o.Parent()->Name() : "",
                      o.GetPart<Sprite>() && o.GetPart<Sprite>()->FlipX(), o.LocalPosition(), o.Position(),
                      o.LocalScale(), spanBefore, Generator().Span()});
    }
    lastId_ = newest;
    spawns.insert(spawns.end(), made.begin(), made.end());
    return made;
  }

  void RunFor(double seconds, float dt) {
    const double end = h.E().Time() + seconds;
    while (h.E().Time() < end - 1e-9) Frame(dt);
  }

  std::vector<Spawn> Named(const std::string& name) const {
    std::vector<Spawn> out;
    for (const Spawn& s : spawns)
      if (s.name == name) out.push_back(s);
    return out;
  }

  test::EngineHarness h;
  std::vector<Spawn> spawns;

 private:
  int lastId_ = 0;
  bool generatorStarted_ = false;
};

bool IsSmall(const Spawn& s) { return s.name == "Small Eagle" || s.name == "Small Dragon"; }

TEST(EnemyGenerator, FirstEnemyIsAnEagleOnTheFirstFrameAndTheNextOnlyAfterMoreThanSixSeconds) {
  GeneratorRun run(0.0f);
  constexpr float kDt = 0.25f;  // exact in binary, so 24 frames make exactly 6 seconds
  const auto first = run.Frame(kDt);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "Small Eagle");
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(run.Frame(kDt).empty()) << "frame " << i + 2;
  EXPECT_FLOAT_EQ(run.Generator().SpawnTime(), 6.0f);  // not more than the interval yet
  const auto second = run.Frame(kDt);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(IsSmall(second[0]));
}

TEST(EnemyGenerator, SmallEnemiesStartAtTheirSidesAnchorAtOneOfTenHeights) {
  GeneratorRun run(0.0f);
  run.RunFor(400.0, 0.1f);
  std::set<int> tenths;
  int small = 0;
  for (const Spawn& s : run.spawns) {
    if (!IsSmall(s)) continue;
    ++small;
    // Side 1 enters from the left mirrored, side 2 from the right as drawn.
    EXPECT_EQ(s.parent, s.flip ? "Clone Left" : "Clone Right");
    // Placed in the frame of its creation; its flight starts in the next frame.
    EXPECT_EQ(s.local.x, 0.0f);
    tenths.insert(static_cast<int>(std::lround(s.local.y * 10.0f)));
  }
  EXPECT_GT(small, 100);
  EXPECT_EQ(tenths, (std::set<int>{-10, -8, -6, -4, -2, 0, 2, 4, 6, 8}));
}

TEST(EnemyGenerator, EverySmallEnemyIsFollowedEightSecondsLaterByOneBigOneFromTheSideItLeft) {
  GeneratorRun run(10.0f);
  constexpr float kDt = 0.05f;
  run.RunFor(300.0, kDt);
  const double end = run.h.E().Time();
  std::map<int, int> followers;
  int dragons = 0;
  for (const Spawn& big : run.spawns) {
    if (IsSmall(big)) continue;
    const Spawn* forerunner = nullptr;
    for (const Spawn& s : run.spawns)
      if (IsSmall(s) && big.time - s.time >= 8.0 - 1e-6 && big.time - s.time < 8.0 + kDt + 1e-6)
        forerunner = &s;
    ASSERT_NE(forerunner, nullptr) << big.name << " at " << big.time;
    ++followers[forerunner->id];
    const bool dragon = forerunner->name == "Small Dragon";
    dragons += dragon;
    EXPECT_EQ(big.name, dragon ? "Big Dragon" : "Big Eagle");
    EXPECT_EQ(big.parent, "");
    // From the left anchor the small one left on the right: back from x = +4, mirrored.
    EXPECT_EQ(big.world.x, forerunner->flip ? 4.0f : -4.0f);
    EXPECT_EQ(big.scale.x, forerunner->flip ? -1.0f : 1.0f);
  }
  for (const Spawn& s : run.spawns) {
    if (!IsSmall(s) || s.time > end - 8.0 - kDt) continue;
    EXPECT_EQ(followers[s.id], 1) << s.name << " at " << s.time;
  }
  EXPECT_GT(dragons, 0);
}

// A big enemy placed with the generator at height y sets the interval and stands `lo` to `hi`
// units above the generator; keepsSpan: the interval is left as it was.
struct BandCase {
  float y;
  const char* big;
  float span;
  bool keepsSpan;
  int lo;
  int hi;
};

TEST(EnemyGenerator, BigEnemiesSetTheIntervalAndTheirHeightByTheGeneratorsHeightBand) {
  const BandCase cases[] = {
      {0.0f, "Big Eagle", 2.5f, false, 3, 11},     {149.0f, "Big Eagle", 2.5f, false, 3, 11},
      {150.0f, "Big Eagle", 2.0f, false, 1, 9},    {249.0f, "Big Eagle", 2.0f, false, 1, 9},
      {250.0f, "Big Eagle", 1.0f, false, 1, 9},    {299.0f, "Big Eagle", 1.0f, false, 1, 9},
      {300.0f, "Big Eagle", 0.0f, true, 1, 9},     {0.0f, "Big Dragon", 2.5f, false, 1, 9},
      {60.0f, "Big Dragon", 2.0f, false, 1, 9},    {89.0f, "Big Dragon", 2.0f, false, 1, 9},
      {90.0f, "Big Dragon", 2.0f, false, 3, 11},   {129.0f, "Big Dragon", 2.0f, false, 3, 11},
      {130.0f, "Big Dragon", 1.0f, false, 1, 9},   {190.0f, "Big Dragon", 0.7f, false, 1, 9},
      {249.0f, "Big Dragon", 0.7f, false, 1, 9},   {250.0f, "Big Dragon", 0.0f, true, 1, 9},
  };
  uint64_t seed = 0;
  for (const BandCase& c : cases) {
    SCOPED_TRACE(std::string(c.big) + " at height " + std::to_string(c.y));
    GeneratorRun run(c.y, ++seed);
    // Until both ends of the range have turned up; every offset must lie within it.
    std::set<int> offsets;
    auto seenBothEnds = [&] { return offsets.count(c.lo) && offsets.count(c.hi); };
    for (int frames = 0; !seenBothEnds() && frames < 40000; ++frames) {
      for (const Spawn& s : run.Frame(0.1f)) {
        if (s.name != c.big) continue;
        EXPECT_FLOAT_EQ(s.spanAfter, c.keepsSpan ? s.spanBefore : c.span);
        const float offset = s.world.y - c.y;
        EXPECT_FLOAT_EQ(offset, std::round(offset));
        offsets.insert(static_cast<int>(std::lround(offset)));
      }
    }
    EXPECT_TRUE(seenBothEnds());
    EXPECT_GE(*offsets.begin(), c.lo);
    EXPECT_LE(*offsets.rbegin(), c.hi);
  }
}

TEST(EnemyGenerator, AboveTheTopBandsTheIntervalStaysAtItsStartValue) {
  GeneratorRun run(300.0f);
  run.RunFor(600.0, 0.1f);
  EXPECT_GT(run.Named("Big Dragon").size(), 0u);
  EXPECT_FLOAT_EQ(run.Generator().Span(), EnemyGenerator::kStartSpan);
}

// High up the intervals are short (1 s, 0.7 s after a big dragon at 200): many enemies fly at
// once, and two of a size at one height would pass through each other head-on, one drawn exactly
// over the other, or fly one over the other when the second follows the first too closely.
TEST(EnemyGenerator, NoTwoEnemiesOfASizeMeetOrOverlapAtOneHeight) {
  for (const float y : {100.0f, 200.0f, 280.0f}) {
    SCOPED_TRACE(y);
    GeneratorRun run(y);
    run.RunFor(400.0, 0.02f);
    std::vector<Spawn> small, big;
    for (const Spawn& s : run.spawns) (IsSmall(s) ? small : big).push_back(s);
    ASSERT_GT(small.size(), 150u);
    // Small enemies cross the 7 units between the anchors at 1 unit a second; big ones 8 units
    // at 1.5 and are 2 to 2.5 wide.
    auto apart = [](const std::vector<Spawn>& all, auto side, auto height, float close, double headOn, double ahead) {
      int clashes = 0;
      for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
          const Spawn& a = all[i];
          const Spawn& b = all[j];
          if (std::fabs(height(a) - height(b)) >= close) continue;
          const double gap = b.time - a.time;
          if (gap < (side(a) == side(b) ? ahead : headOn)) {
            ++clashes;
            ADD_FAILURE() << a.name << " at " << a.time << " s and " << b.name << " at " << b.time
                          << " s share height " << height(a);
          }
        }
      return clashes;
    };
    EXPECT_EQ(apart(small, [](const Spawn& s) { return s.parent; }, [](const Spawn& s) { return s.local.y; }, 0.1f,
                    7.0, 1.4),
              0);
    EXPECT_EQ(apart(big, [](const Spawn& s) { return s.scale.x > 0; }, [](const Spawn& s) { return s.world.y; }, 1.0f,
                    5.4, 1.7),
              0);
  }
}

// The flight of one copy, frame by frame, from its creation until it is gone.
struct Flight {
  std::vector<Vector2> local;
  int activeFrames = 0;
};

Flight Follow(GeneratorRun& run, int id, float dt) {
  Flight f;
  for (SceneObject* copy = run.h.E().FindById(id); copy && f.activeFrames < 2000;) {
    run.Frame(dt);
    copy = run.h.E().FindById(id);
    if (!copy || !copy->ActiveSelf()) break;
    ++f.activeFrames;
    f.local.push_back(copy->LocalPosition());
  }
  return f;
}

TEST(EnemyGenerator, SmallEnemiesFlyNineUnitsAtOneUnitPerSecondAndAreThenDeactivated) {
  constexpr float kDt = 1.0f / 64.0f;  // exact steps: 576 frames make 9 units
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    GeneratorRun run(0.0f, seed);
    const Spawn first = run.Frame(kDt).at(0);
    SCOPED_TRACE("seed " + std::to_string(seed) + (first.flip ? ", from the left" : ", from the right"));
    const Flight f = Follow(run, first.id, kDt);
    const float dir = first.flip ? 1.0f : -1.0f;
    // The copy is placed in one frame and moves from the next, one step per frame.
    ASSERT_EQ(f.activeFrames, 576);
    EXPECT_EQ(f.local[0].x, dir * kDt);
    EXPECT_EQ(f.local[1].x, dir * 2 * kDt);
    EXPECT_EQ(f.local.back().x, dir * 9.0f);
    for (const Vector2& p : f.local) EXPECT_EQ(p.y, first.local.y);
    EXPECT_EQ(run.h.E().FindById(first.id), nullptr);  // freed once it stopped
  }
}

TEST(EnemyGenerator, BigEnemiesCrossAtOneAndAHalfUnitsPerSecondAndAreGoneAtSix) {
  constexpr float kDt = 1.0f / 64.0f;
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    GeneratorRun run(0.0f, seed);
    run.Frame(kDt);
    std::vector<Spawn> big;
    while (big.empty())
      for (const Spawn& s : run.Frame(kDt))
        if (!IsSmall(s)) big.push_back(s);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", from x = " + std::to_string(big[0].world.x));
    const float dir = big[0].scale.x > 0.0f ? 1.0f : -1.0f;
    const Flight f = Follow(run, big[0].id, kDt);
    ASSERT_GE(f.local.size(), 2u);
    EXPECT_FLOAT_EQ(f.local[1].x - f.local[0].x, dir * 1.5f * kDt);
    const float last = f.local.back().x;
    EXPECT_GE(dir * last, 6.0f);
    EXPECT_LT(dir * last, 6.0f + 1.5f * kDt);
    EXPECT_NEAR(f.activeFrames * kDt, 10.0f / 1.5f, 2 * kDt);
  }
}


// A small eagle flying left from x = 0 and a body coming at it from the left; the body's tag
// decides whether the eagle's body turns dynamic. Gravity is on, so that a dynamic eagle would
// fall if its flight did not set its place each frame.
std::string SensorScene(const std::string& tag) {
  return R"({"scene": "Sensor", "gravity": [0, -9.81], "objects": [
    {"name": "Eagle", "tag": "Mob", "sprite": {}, "body": {"type": "kinematic"},
     "box": {"size": [0.8, 0.4], "trigger": true}, "components": [{"type": "EagleController"}],
     "children": [{"name": "Sensor", "box": {"size": [0.6, 0.3]},
                   "components": [{"type": "EagleSensor"}]}]},
    {"name": "Visitor", "tag": ")" + tag + R"(", "position": [-2, 0],
     "body": {"type": "dynamic", "gravityScale": 0, "velocity": [3, 0]},
     "box": {"size": [0.5, 0.6]}}]})";
}

TEST(EnemySensor, OnlyTheClimbersTouchTurnsTheEagleDynamicAndItFliesOn) {
  for (const auto& [tag, dynamic] : {std::pair{"Player", true}, {"Score", false}, {"Mob", false}}) {
    SCOPED_TRACE(tag);
    test::EngineHarness h;
    RegisterComponents(h.Registry());
    h.WriteScene("Sensor", SensorScene(tag));
    h.Start("Sensor");
    SceneObject& eagle = *h.E().Find("Eagle");
    h.Frames(90);  // 1.5 s: they meet after about half a second
    EXPECT_EQ(eagle.GetPart<Body>()->Type(), dynamic ? BodyType::Dynamic : BodyType::Kinematic);
    const auto& flight = *eagle.GetComponent<EagleController>();
    EXPECT_EQ(eagle.LocalPosition(), flight.EaglePos());
    EXPECT_EQ(eagle.LocalPosition().y, 0.0f);
    EXPECT_NEAR(eagle.LocalPosition().x, -1.5f, 0.02f);
  }
}

}  // namespace
}  // namespace sky
