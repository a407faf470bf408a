// Where the climb scenes put their enemy anchors: a small enemy never reaches a climber that
// stands, whether it has stood a while or has just landed and the view is still rising after
// it; only a jump meets them. The climber climbs towards the next platform every 0.75 s through
// the real Time Attack and Endless scenes with their enemies flying. So that it keeps climbing,
// the small enemies are kept harmless (their "Mob" tag taken off as they appear) and big ones
// are taken out. Each frame the climber stands, the test checks that the lowest a small enemy
// can fly (the lowest start height at either anchor, the largest small template) stays above
// the climber's box, and that no small enemy in flight overlaps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/big_eagle_controller.h"
#include "climb/eagle_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/box.h"
#include "shell/names.h"

namespace sky {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kCountdown = 3.0;
constexpr double kEvery = 0.75;
// The lowest of the ten start heights of a small enemy, relative to its anchor.
constexpr float kLowestStart = -1.0f;

struct Box2 {
  Vector2 centre;
  Vector2 half;
};

Box2 WorldBox(const SceneObject& o) {
  const Vector2 scale = o.Scale();
  return {o.Position() + Vector2{o.GetPart<Box>()->Offset().x * scale.x, o.GetPart<Box>()->Offset().y * scale.y},
          {std::fabs(o.GetPart<Box>()->Size().x * scale.x) / 2, std::fabs(o.GetPart<Box>()->Size().y * scale.y) / 2}};
}

// How far apart two boxes are vertically (negative: by how much they overlap), when they
// overlap horizontally; +infinity otherwise.
float VerticalGap(const Box2& a, const Box2& b) {
  if (std::fabs(a.centre.x - b.centre.x) >= a.half.x + b.half.x) return INFINITY;
  return std::fabs(a.centre.y - b.centre.y) - a.half.y - b.half.y;
}

bool StandsOnAPlatform(Engine& e, const SceneObject& climber) {
  const Box2 feet = WorldBox(climber);
  for (const SceneObject* p : e.AllObjects()) {
    if (p->IsTemplate() || !p->ActiveInHierarchy() || !p->GetPart<Box>()) continue;
    if (!p->CompareTag(names::kScaffoldTag) && !p->CompareTag(names::kScoreTag) &&
        p->Name() != "Ground")
      continue;
    const Box2 b = WorldBox(*p);
    if (std::fabs(feet.centre.x - b.centre.x) < feet.half.x + b.half.x &&
        std::fabs(feet.centre.y - feet.half.y - (b.centre.y + b.half.y)) < 0.05f)
      return true;
  }
  return false;
}

// The lowest a small enemy's box can reach now: the bottom of the largest small template at the
// lowest start height of the lower anchor.
float LowestSmallEnemyReach(Engine& e) {
  float below = 0.0f;  // how far a template's box reaches below its object
  for (const SceneObject* t : e.AllObjects())
    if (t->IsTemplate() && t->GetComponent<EagleController>() && t->GetPart<Box>())
      below = std::max(below, std::fabs(t->GetPart<Box>()->Size().y * t->Scale().y) / 2 -
                                  t->GetPart<Box>()->Offset().y * t->Scale().y);
  const float anchor =
      std::min(e.Find("Clone Left")->Position().y, e.Find("Clone Right")->Position().y);
  return anchor + kLowestStart - below;
}

struct Standing {
  int landings = 0;
  float closest = INFINITY;       // the smallest vertical gap to a small enemy beside the climber
  float closestReach = INFINITY;  // the smallest gap between the climber's top and that reach
  std::string where;              // the first touch, or the first reach below the climber's top
};

Standing ClimbAmongTheEnemies(const std::string& scene, uint64_t seed, double seconds) {
  SimOptions o;
  o.scene = scene;
  o.seed = seed;
  o.character = 1;
  Simulator sim(o, SimProgramParts());
  sim.Begin();
  Engine& e = sim.GetEngine();
  SceneObject& climber = *e.Find("Rabbit");
  auto& controller = *climber.GetComponent<TAPlayerController>();

  Standing s;
  bool wasGrounded = true;
  double nextGesture = kCountdown + 0.25;
  int releaseIn = -1;
  float releaseX = 0.0f;
  for (int frame = 0; frame * kFrame < seconds; ++frame) {
    const double now = frame * kFrame;
    if (releaseIn == 0) e.GetInput().Release({540.0f + releaseX, 900.0f});
    if (releaseIn >= 0) --releaseIn;
    if (now >= nextGesture && releaseIn < 0) {
      nextGesture += kEvery;
      if (controller.IsGrounded()) {
        // Towards the lane of the lowest platform above.
        const SceneObject* next = nullptr;
        for (SceneObject* p : e.FindAllWithTag(names::kScaffoldTag))
          if (p->Position().y > climber.Position().y + 0.5f &&
              (!next || p->Position().y < next->Position().y))
            next = p;
        const float dx = next ? next->Position().x - climber.Position().x : 0.0f;
        releaseX = dx > 1.0f ? 200.0f : dx < -1.0f ? -200.0f : 0.0f;
        e.GetInput().Press({540.0f, 900.0f});
        releaseIn = 0;
      }
    }
    e.Frame(static_cast<float>(kFrame));

    if (controller.IsGameOver()) break;  // the finish sweep drags the view, and its enemies, down
    // Standing on a platform or the ground (with the enemies harmless it could land on one).
    const bool grounded = controller.IsGrounded() && StandsOnAPlatform(e, climber);
    s.landings += grounded && !wasGrounded;
    wasGrounded = grounded;
    if (grounded) {
      const Box2 body = WorldBox(climber);
      const float reach = LowestSmallEnemyReach(e) - (body.centre.y + body.half.y);
      s.closestReach = std::min(s.closestReach, reach);
      if (reach <= 0.0f && s.where.empty())
        s.where = "at " + std::to_string(now) + " s a small enemy could reach " +
                  std::to_string(-reach) + " below the top of the climber at y " +
                  std::to_string(climber.Position().y);
    }
    for (SceneObject* enemy : e.AllObjects()) {
      if (enemy->IsTemplate() || !enemy->ActiveInHierarchy()) continue;
      if (enemy->GetComponent<BigEagleController>()) enemy->SetActive(false);
      if (!enemy->GetComponent<EagleController>()) continue;
      enemy->SetTag("Untagged");
      if (!grounded) continue;
      const float gap = VerticalGap(WorldBox(climber), WorldBox(*enemy));
      if (gap < s.closest) s.closest = gap;
      if (gap <= 0.0f && s.where.empty())
        s.where = "at " + std::to_string(now) + " s, climber at y " +
                  std::to_string(climber.Position().y) + ", " + enemy->Name() + " at y " +
                  std::to_string(enemy->Position().y);
    }
  }
  EXPECT_FALSE(controller.TouchedMob());
  return s;
}

struct FairCase {
  const char* scene;
  uint64_t seed;
};

class EnemyFairness : public testing::TestWithParam<FairCase> {};

TEST_P(EnemyFairness, NoSmallEnemyReachesAStandingOrJustLandedClimber) {
  const FairCase& c = GetParam();
  const Standing s = ClimbAmongTheEnemies(c.scene, c.seed, 32.0);
  EXPECT_TRUE(s.where.empty()) << s.where;
  EXPECT_GT(s.closestReach, 0.0f);
  EXPECT_GT(s.closest, 0.0f);
  // The climb went on long enough to mean something: many landings, every one of them followed
  // by the view's rise, and small enemies passing over the standing climber.
  EXPECT_GT(s.landings, 30);
  EXPECT_LT(s.closest, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(ThreeSeedsBothModes, EnemyFairness,
                         testing::Values(FairCase{"TimeAttack", 1}, FairCase{"TimeAttack", 2},
                                         FairCase{"TimeAttack", 3}, FairCase{"EndLess", 1},
                                         FairCase{"EndLess", 2}, FairCase{"EndLess", 3}),
                         [](const testing::TestParamInfo<FairCase>& param) {
                           return std::string(param.param.scene) + "Seed" +
                                  std::to_string(param.param.seed);
                         });

}  // namespace
}  // namespace sky
