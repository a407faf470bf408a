// The big eagle's grab over a small scene of its own: a big eagle (or big dragon) flies into a
// body tagged "Player" that may carry the carrot; further bodies stand in the path of its rise.
#include <gtest/gtest.h>

#include <string>

#include "../support/engine_harness.h"
#include "app/register_components.h"
#include "climb/big_eagle_controller.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "shell/pref_keys.h"

namespace sky {
namespace {

constexpr float kDt = 1.0f / 64.0f;
constexpr Vector2 kClimberAt{0.0f, 5.0f};

// "Hunter" flies right into "Climber"; "Second Hunter" (an eagle, inactive) waits on the same
// line. "Bystander" (also tagged "Player") and "Post" stand in the path of a rise.
std::string GrabScene(const std::string& hunterTag) {
  const std::string tag = hunterTag.empty() ? "" : R"("tag": ")" + hunterTag + R"(", )";
  const std::string hunter = R"("sprite": {}, "position": [-2.5, 5.5],
     "box": {"size": [1.4, 0.8], "trigger": true}, "components": [{"type": "BigEagleController"}])";
  return R"({"scene": "Grab", "gravity": [0, 0], "objects": [
    {"name": "Climber", "tag": "Player", "position": [0, 5], "box": {"size": [0.5, 0.6]},
     "children": [{"name": "Carrot", "tag": "Carrot", "position": [-0.28, 0], "sprite": {}}]},
    {"name": "Hunter", )" + tag + hunter + R"(},
    {"name": "Second Hunter", "active": false, )" + hunter + R"(},
    {"name": "Bystander", "tag": "Player", "position": [0, 14], "box": {"size": [0.5, 0.6]}},
    {"name": "Post", "position": [0, 20], "box": {"size": [0.5, 0.5]}}]})";
}

struct GrabRun {
  GrabRun(const std::string& hunterTag, bool hasCarrot) {
    RegisterComponents(h.Registry());
    h.WriteScene("Grab", GrabScene(hunterTag));
    h.Start("Grab");
    h.E().GetPrefs().SetBool(keys::kHasCarrot, hasCarrot);
  }
  SceneObject& Obj(const std::string& name) { return *h.E().Find(name); }
  BigEagleController& Hunter(const std::string& name = "Hunter") {
    return *Obj(name).GetComponent<BigEagleController>();
  }
  // Frames until `done` holds (at most `seconds`); returns whether it did.
  template <class F>
  bool RunUntil(F done, float seconds = 10.0f) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      h.E().Frame(kDt);
      if (done()) return true;
    }
    return false;
  }
  void Run(float seconds) { h.Frames(static_cast<int>(seconds / kDt), kDt); }

  test::EngineHarness h;
};

struct Kind {
  const char* tag;
  int length;
  float carrotScale;
};
constexpr Kind kKinds[] = {{"", 1, 1.0f}, {"Dragon", 2, 1.5f}};

TEST(EnemyBigEagleGrab, HoldsTheClimberAboveItCarriesItThirtyUpThenHangsAndIgnoresLaterTouches) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(std::string("tag '") + k.tag + "'");
    GrabRun run(k.tag, false);
    SceneObject& hunter = run.Obj("Hunter");
    SceneObject& climber = run.Obj("Climber");
    ASSERT_TRUE(run.RunUntil([&] { return run.Hunter().CatchedPlayer(); }));
    const float grabY = kClimberAt.y + static_cast<float>(k.length);
    EXPECT_EQ(run.Hunter().Length(), k.length);
    EXPECT_EQ(climber.Parent(), &hunter);
    EXPECT_FLOAT_EQ(run.Hunter().LimitHigh(), grabY + 30.0f);
    // Moved onto the climber, and already one step up in the frame of the grab.
    EXPECT_EQ(hunter.Position().x, kClimberAt.x);
    EXPECT_FLOAT_EQ(hunter.Position().y, grabY + 3.5f * kDt);
    EXPECT_EQ(climber.Position().x, kClimberAt.x);

    run.Run(4.0f);
    EXPECT_NEAR(hunter.Position().y - grabY, 3.5f * (4.0f + kDt), 3.5f * kDt);
    EXPECT_NEAR(hunter.Position().y - climber.Position().y, k.length, 1e-4);

    run.Run(5.0f);  // 30 units take about 8.6 s: it has arrived and hangs there
    const Vector2 top = hunter.Position();
    EXPECT_GE(top.y, grabY + 30.0f);
    EXPECT_LT(top.y, grabY + 30.0f + 3.5f * kDt);
    run.Run(3.0f);
    EXPECT_EQ(hunter.Position(), top);
    EXPECT_EQ(hunter.Position().x, kClimberAt.x);
    EXPECT_TRUE(hunter.ActiveSelf());
    // The second "Player" and the post were passed on the way up; neither changed anything.
    EXPECT_EQ(run.Obj("Bystander").Parent(), nullptr);
    EXPECT_EQ(climber.Parent(), &hunter);
    EXPECT_FLOAT_EQ(run.Hunter().LimitHigh(), grabY + 30.0f);
    EXPECT_NEAR(climber.Position().y, top.y - k.length, 1e-4);
  }
}

TEST(EnemyBigEagleGrab, WithTheCarrotTakesTheCarrotAwayAndTheNextBigEagleGrabsTheClimber) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(std::string("tag '") + k.tag + "'");
    GrabRun run(k.tag, true);
    SceneObject& hunter = run.Obj("Hunter");
    SceneObject& climber = run.Obj("Climber");
    SceneObject& carrot = run.Obj("Carrot");
    ASSERT_TRUE(run.RunUntil([&] { return run.Hunter().CatchedCarrot(); }));
    EXPECT_FALSE(run.h.E().GetPrefs().GetBool(keys::kHasCarrot, true));
    EXPECT_FALSE(run.Hunter().CatchedPlayer());
    EXPECT_EQ(climber.Parent(), nullptr);
    EXPECT_EQ(climber.Position(), kClimberAt);
    EXPECT_FALSE(hunter.GetPart<Box>()->Enabled());
    EXPECT_EQ(run.Hunter().CarrotObj(), &carrot);
    EXPECT_EQ(carrot.Parent(), &hunter);
    EXPECT_EQ(carrot.LocalScale(), (Vector2{k.carrotScale, k.carrotScale}));
    // Placed 0.3 above the climber, under the big eagle held `length` above it; they leave
    // together, sideways and up.
    const Vector2 held = carrot.Position() - hunter.Position();
    EXPECT_NEAR(held.x, 0.0f, 1e-5);
    EXPECT_NEAR(held.y, 0.3f - static_cast<float>(k.length), 1e-5);

    ASSERT_TRUE(run.RunUntil([&] { return !hunter.ActiveSelf(); }));
    EXPECT_GE(hunter.LocalPosition().x, 6.0f);  // the side limit comes long before the top
    EXPECT_LT(hunter.LocalPosition().y, run.Hunter().LimitHigh());
    EXPECT_FALSE(carrot.ActiveInHierarchy());
    EXPECT_EQ(climber.Parent(), nullptr);

    SceneObject& second = run.Obj("Second Hunter");
    second.SetActive(true);
    ASSERT_TRUE(run.RunUntil([&] { return run.Hunter("Second Hunter").CatchedPlayer(); }));
    EXPECT_EQ(climber.Parent(), &second);
    EXPECT_FALSE(run.Hunter("Second Hunter").CatchedCarrot());
  }
}

}  // namespace
}  // namespace sky
