// Platform generation: the lane rule, the generator's column, self-spawning platforms and the
// sensor that re-tags platforms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/case_name.h"
#include "climb/lane_choice.h"
#include "climb/scaffold.h"
#include "climb/scaffold_generator.h"
#include "game_harness.h"

namespace sky::test {
namespace {

// Each row feeds draws to the lane rule one by one from zeroed counters; lanes holds the x
// returned for each draw, and right and left are what the counters hold after the last one.
struct LaneCase {
  const char* name;
  std::vector<int> draws;  // 1 = right, 0 = left
  std::vector<int> lanes;  // the x of each platform
  int32_t right, left;     // the counters afterwards
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LaneCase;
// without it a failing case prints as raw bytes.
void PrintTo(const LaneCase& c, std::ostream* out) { *out << c.name; }

class LaneChoice : public testing::TestWithParam<LaneCase> {};

TEST_P(LaneChoice, NeverFourInARow) {
  const LaneCase& c = GetParam();
  // Both counters live across the whole loop, since each choice depends on the run that the
  // earlier ones left in them.
  int32_t right = 0;
  int32_t left = 0;
  std::vector<int> lanes;
  // In fourthRightGoesLeft three right draws bring the right counter to 3; the fourth still draws
  // right but comes out at -1, with right back to 0 and left at 1.
  for (int d : c.draws) lanes.push_back(ChooseLane(d, right, left));
  EXPECT_EQ(lanes, c.lanes);
  EXPECT_EQ(right, c.right);
  EXPECT_EQ(left, c.left);
}

// In eightRights the forced left at the fourth draw ends the run, so draws five to seven go right
// again and the eighth is forced left, leaving 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Scaffold, LaneChoice,
    testing::Values(
        LaneCase{"fourthRightGoesLeft", {1, 1, 1, 1}, {1, 1, 1, -1}, 0, 1},
        LaneCase{"forcedSwitchCountsAsFirstOfTheRun", {1, 1, 1, 1, 0}, {1, 1, 1, -1, -1}, 0, 2},
        LaneCase{"otherLaneEndsARun", {1, 1, 0}, {1, 1, -1}, 0, 1},
        LaneCase{"fourthLeftGoesRight", {0, 0, 0, 0}, {-1, -1, -1, 1}, 1, 0},
        LaneCase{"forcedSwitchCountsAsFirstOfTheRunLeft", {0, 0, 0, 0, 1}, {-1, -1, -1, 1, 1}, 2, 0},
        LaneCase{"otherLaneEndsARunLeft", {0, 0, 1}, {-1, -1, 1}, 1, 0},
        LaneCase{"eightRights", {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, -1, 1, 1, 1, -1}, 0, 1}),
    CaseName());

// The generator's scaffoldPrefab field refers to this object by its name, so the two strings must
// match.
json PlatformTemplate() {
  return {{"name", "Platform"},
          {"tag", "Scaffold"},
          {"template", true},
          {"box", {{"size", {1.4, 0.2}}, {"oneWay", true}}}};
}

TEST(Scaffold, GeneratorBuildsTheColumnThreeApartInTwoLanes) {
  constexpr int kPlatforms = 40;
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    GameHarness h;
    h.WriteScene({{"scene", "Column"},
                  {"objects",
                   {PlatformTemplate(),
                    {{"name", "Generator"},
                     {"components",
                      {{{"type", "ScaffoldGenerator"}, {"fields", {{"scaffoldPrefab", "Platform"}}}}}}}}}});
    h.Start("Column", seed);
    auto& generator = h.Comp<ScaffoldGenerator>("Generator");
    int run = 0;
    // Zero is neither lane, so the first platform starts a run of 1.
    float lastX = 0.0f;
    for (int n = 1; n <= kPlatforms; ++n) {
      generator.GenerateScaffold();
      const auto platforms = h.E().FindAllWithTag("Scaffold");
      // The exact count also shows that the template, which carries the same tag, is not among the
      // results.
      ASSERT_EQ(static_cast<int>(platforms.size()), n);
      // Taking the last entry as the newest platform relies on the lookup returning objects in
      // creation order.
      const SceneObject& p = *platforms.back();
      // Exact comparison is fine here: the heights are whole numbers up to 120, which a float
      // holds exactly.
      EXPECT_EQ(p.Position().y, 3.0f * n);
      EXPECT_TRUE(p.Position().x == -1.0f || p.Position().x == 1.0f) << p.Position().x;
      EXPECT_EQ(p.Parent(), nullptr);
      run = p.Position().x == lastX ? run + 1 : 1;
      lastX = p.Position().x;
      EXPECT_LE(run, 3);
      // The counters are the length of the current run, in its lane only.
      EXPECT_EQ(generator.Right(), lastX > 0 ? run : 0);
      EXPECT_EQ(generator.Left(), lastX < 0 ? run : 0);
      EXPECT_EQ(generator.ScaffoldPos(), 3 * n);
    }
  }
}

// The first crate to land makes the platform spawn its successor; the second landing must not
// spawn another, hence exactly two tagged objects at the end.
TEST(Scaffold, SelfSpawningPlatformSpawnsOneSuccessorThreeAbove) {
  GameHarness h;
  auto crate = [](const std::string& name, float x, float y) {
    // The crates are 0.3 wide and their centres 0.8 apart, so they land side by side on the 1.4
    // wide platform instead of stacking.
    return json{{"name", name}, {"position", {x, y}}, {"body", {{"type", "dynamic"}}},
                {"box", {{"size", {0.3, 0.3}}}}};
  };
  h.WriteScene({{"scene", "Chain"},
                {"gravity", {0, -10}},
                {"objects",
                 {{{"name", "Link"},
                   {"tag", "Scaffold"},
                   {"position", {1, 3}},
                   {"box", {{"size", {1.4, 0.2}}}},
                   {"components", {{{"type", "Scaffold"}}}}},
                  crate("Crate1", 0.6f, 3.5f),
                  crate("Crate2", 1.4f, 4.5f)}}});
  h.Start("Chain");
  // Under gravity 10 the crates fall about 0.25 and 1.25 units, landing after roughly 0.22 and 0.5
  // seconds, well within the two seconds.
  h.Seconds(2.0f);  // both crates come down on the platform, one after the other

  const auto platforms = h.E().FindAllWithTag("Scaffold");
  ASSERT_EQ(platforms.size(), 2u);
  const SceneObject& successor = *platforms.back();
  EXPECT_EQ(successor.Position().y, 6.0f);
  EXPECT_TRUE(successor.Position().x == -1.0f || successor.Position().x == 1.0f);
  EXPECT_TRUE(h.Comp<Scaffold>("Link").Once());
  const Scaffold* copy = successor.GetComponent<Scaffold>();
  ASSERT_NE(copy, nullptr);
  // Both crates start below the successor at 6, so nothing has landed on it and its own flag must
  // still be clear.
  EXPECT_FALSE(copy->Once());
  EXPECT_EQ(copy->Right() + copy->Left(), 0);
}

struct SenserCase {
  const char* tagBefore;
  const char* tagAfter;
};
void PrintTo(const SenserCase& c, std::ostream* out) { *out << c.tagBefore; }

class Senser : public testing::TestWithParam<SenserCase> {};

// The sensor covers heights 9.5 to 10.5, so the thing is outside it at 5, inside at 10 and outside
// again at 15; the tag is checked at each stop.
TEST_P(Senser, RetagsOnlyPlatformsForGood) {
  GameHarness h;
  h.WriteScene({{"scene", "Sense"},
                {"objects",
                 {{{"name", "Senser"},
                   {"position", {0, 10}},
                   {"box", {{"size", {6, 1}}, {"trigger", true}}},
                   {"components", {{{"type", "ScaffoldSenser"}}}}},
                  {{"name", "Thing"},
                   {"tag", GetParam().tagBefore},
                   {"position", {1, 5}},
                   {"box", {{"size", {1.4, 0.2}}}}}}}});
  h.Start("Sense");
  SceneObject& thing = h.Obj("Thing");
  // Frames run before the move too, so a tag changed without contact would show up here.
  h.Frames(2);
  EXPECT_EQ(thing.Tag(), GetParam().tagBefore);
  thing.SetPosition({1, 10});  // into the sensor
  h.Frames(2);
  EXPECT_EQ(thing.Tag(), GetParam().tagAfter);
  thing.SetPosition({1, 15});  // and out again
  h.Frames(2);
  EXPECT_EQ(thing.Tag(), GetParam().tagAfter);
}

// Only the Scaffold row changes its tag; the others check that an already re-tagged platform and
// objects of other kinds pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Scaffold, Senser,
                         testing::Values(SenserCase{"Scaffold", "Score"}, SenserCase{"Score", "Score"},
                                         SenserCase{"Mob", "Mob"}, SenserCase{"Player", "Player"}),
                         CaseName());

}  // namespace
}  // namespace sky::test
