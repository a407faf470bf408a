// The menu's backdrop in the real "Menu" scene: the parade's timetable, the two stops, the
// night and dark-night fades, and where every figure ends up. One run of the whole timetable
// is recorded frame by frame and the tests read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "menu_sim_harness.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"
#include "shell/menu_mob_controller.h"

namespace sky::test {
namespace {

constexpr double kDt = MenuSim::kDt;
// By 160 s every figure has reached its end, which the last comparisons rely on. The Skeleton sets
// out at 129 and needs 9.9 units at 0.5 a second, so it arrives near 148.8; the Gato sets out at
// 145 and arrives near 151.6.
constexpr double kRunSeconds = 170.0;
constexpr float kStartX = 3.4f;  // every figure starts there, just right of the view

const char* const kFigures[] = {"Slug", "Ant", "Squirrel", "Opossum", "Old Man", "Woman", "Hat Man",
                                "Bearded Man", "Ghost", "Hunter", "Thing", "Skeleton", "Gato"};
const char* const kLayers[] = {"Night Sky", "Dark Night", "Night Mountains",
                               "Night Mountains/Night Tile Middle", "Night Mountains/Night Soil"};

struct Sample {
  double time;
  std::map<std::string, float> x;       // figures' world x, "Eagle" for the glider's local x
  std::map<std::string, float> alpha;   // the sky layers' opacity
  int idles, shoots;                    // triggers fired on the old man and the hunter
};

// Built on the first call and kept for the rest of the process, so all the tests share one
// simulated run. The samples hold copies of the values, because the MenuSim is gone once the
// lambda returns.
const std::vector<Sample>& Recording() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> out;
    MenuSim sim;
    auto trigger = [&](const char* figure, const char* name) {
      const auto& counts = sim.Obj(std::string("Parade ") + figure).GetPart<Animator>()->TriggerCounts();
      // A trigger that has not fired may have no entry, which counts as zero.
      auto it = counts.find(name);
      return it == counts.end() ? 0 : it->second;
    };
    while (sim.Now() < kRunSeconds) {
      Sample s{sim.Now(), {}, {}, trigger("Old Man", "Idle"), trigger("Hunter", "Shoot")};
      for (const char* f : kFigures) s.x[f] = sim.Obj(std::string("Parade ") + f).Position().x;
      s.x["Eagle"] = sim.Obj("Glide Path/Gliding Eagle").LocalPosition().x;
      for (const char* l : kLayers) s.alpha[l] = sim.Obj(l).GetPart<Sprite>()->GetColor().a;
      out.push_back(std::move(s));
      // Stepping comes after recording, so the first sample shows the scene before any frame
      // stepped here.
      sim.Frames(1);
    }
    return out;
  }();
  return samples;
}

// Takes the sample nearest to t, at most half a frame away. Times outside the recording give the
// first or the last sample.
const Sample& At(double t) {
  const auto& r = Recording();
  // Indexes count from the first sample's own time, which need not be zero.
  const long long i = std::llround((t - r.front().time) / kDt);
  return r.at(static_cast<size_t>(std::clamp<long long>(i, 0, static_cast<long long>(r.size()) - 1)));
}

TEST(MenuParade, TheOldManAndTheHunterStopWhereTheyAreThenWalkOn) {
  struct Case { const char* figure; double walks, stops, resumes; float speed; int Sample::*fired; };
  for (const Case& c : {Case{"Old Man", 39.0, 47.0, 50.5, -0.5f, &Sample::idles},
                        Case{"Hunter", 98.5, 103.0, 105.0, -1.0f, &Sample::shoots}}) {
    SCOPED_TRACE(c.figure);
    // Distance is speed times walking time: the old man stops at 3.4 - 0.5 * 8 = -0.6, the hunter
    // at 3.4 - 1.0 * 4.5 = -1.1.
    const float stopX = kStartX + c.speed * static_cast<float>(c.stops - c.walks);
    EXPECT_NEAR(At(c.stops + 0.1).x.at(c.figure), stopX, 0.03f);
    EXPECT_LT(At(c.stops - 0.1).x.at(c.figure), At(c.stops - 0.5).x.at(c.figure));
    // Exact equality, since a standing figure must not creep at all.
    EXPECT_EQ(At(c.stops + 0.1).x.at(c.figure), At(c.resumes - 0.1).x.at(c.figure));
    EXPECT_LT(At(c.resumes + 0.5).x.at(c.figure), At(c.resumes + 0.1).x.at(c.figure));
    EXPECT_EQ(At(c.stops - 0.1).*c.fired, 0);
    EXPECT_EQ(At(c.stops + 0.1).*c.fired, 1);
    // The counts are running totals, so 1 near the end means the trigger never fired a second
    // time.
    EXPECT_EQ(At(kRunSeconds - 1).*c.fired, 1);
  }
  EXPECT_EQ(At(47.1).shoots, 0);  // each stop fires only its own figure's trigger
  EXPECT_EQ(At(103.1).idles, 1);
}

TEST(MenuParade, NightAndDarkNightFadeInOverTwentySeconds) {
  struct Case { const char* layer; double from; };
  // The night ground is part of the mountains layer and darkens with it.
  for (const Case& c : {Case{"Night Sky", 85.5}, Case{"Dark Night", 109.0}, Case{"Night Mountains", 109.0},
                        Case{"Night Mountains/Night Tile Middle", 109.0},
                        Case{"Night Mountains/Night Soil", 109.0}}) {
    SCOPED_TRACE(c.layer);
    EXPECT_EQ(At(c.from - 0.1).alpha.at(c.layer), 0.0f);
    // Half of a 20 second fade has passed; the tolerance of 0.01 is worth 0.2 seconds of it.
    EXPECT_NEAR(At(c.from + 10).alpha.at(c.layer), 0.5f, 0.01f);
    EXPECT_LT(At(c.from + 19.8).alpha.at(c.layer), 1.0f);
    EXPECT_GE(At(c.from + 20.2).alpha.at(c.layer), 1.0f);
    // The last step may carry the opacity past 1, but by no more than one frame's share of the
    // fade.
    EXPECT_LE(At(kRunSeconds - 1).alpha.at(c.layer), 1.0f + static_cast<float>(kDt) / 20.0f);
  }
}

TEST(MenuParade, FiguresSetOutOnTheTimetableAndStandAtTheirEnds) {
  struct Case { const char* figure; double walks; float speed; float end; };
  const Case cases[] = {
      {"Slug", 0.0, -0.5f, -4.5f},     {"Ant", 10.0, -0.5f, -4.5f},    {"Squirrel", 22.0, -1.0f, -4.5f},
      {"Opossum", 29.0, -0.5f, -4.5f}, {"Old Man", 39.0, -0.5f, -4.5f}, {"Woman", 55.5, -0.5f, -4.5f},
      {"Hat Man", 65.5, -0.5f, -4.5f}, {"Bearded Man", 76.5, -0.5f, -4.5f}, {"Ghost", 96.5, -1.0f, -4.5f},
      {"Hunter", 98.5, -1.0f, -4.5f},  {"Thing", 117.0, -0.5f, -4.5f},  {"Skeleton", 129.0, -0.5f, -6.5f},
      {"Gato", 145.0, -1.2f, -4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    // The Slug leaves at time zero, so there is no earlier moment to look at.
    if (c.walks > 0) {
      EXPECT_EQ(At(c.walks - 0.1).x.at(c.figure), kStartX);
    }
    EXPECT_NEAR(At(c.walks + 1).x.at(c.figure), kStartX + c.speed, 2 * std::abs(c.speed) * kDt);
    const float last = At(kRunSeconds - 1).x.at(c.figure);
    EXPECT_LE(last, c.end);
    // A figure may overshoot its end by less than one frame's walk; 1e-4 is slack for float
    // rounding.
    EXPECT_GT(last, c.end + c.speed * static_cast<float>(kDt) - 1e-4f);
    EXPECT_EQ(At(kRunSeconds - 10).x.at(c.figure), last);  // stands there, never walks back
  }
}

TEST(MenuParade, TheEagleGlidesAcrossOnceAndStaysOutOfView) {
  const float start = At(0).x.at("Eagle");
  // One unit to the left in three seconds, about a third of a unit a second.
  EXPECT_NEAR(At(3).x.at("Eagle"), start - 1.0f, 0.01f);
  const float gone = At(40).x.at("Eagle");
  EXPECT_LE(gone, MenuMobController::kEagleEndX);
  EXPECT_GT(gone, MenuMobController::kEagleEndX - 0.01f);
  EXPECT_EQ(At(kRunSeconds - 1).x.at("Eagle"), gone);
}

}  // namespace
}  // namespace sky::test
