// The physics layer as the engine runs it: parts from a scene file, contact and trigger hooks
// after each step, children carried by a body the solver moves, deactivation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/engine_harness.h"
#include "platform/scene/component.h"
#include "platform/physics/body.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"

namespace sky::test {
namespace {

std::vector<std::string> heard;

// Notes every contact and trigger hook it hears, with its own vertical speed on contacts.
class Listener : public Component {
 public:
  void OnCollisionEnter(const Contact& c) override {
    const float vy = Object().GetPart<Body>() ? Object().GetPart<Body>()->Velocity().y : 0.0f;
    heard.push_back(Object().Name() + " hit " + c.other->Name() + " n=" + Str(c.normal.x) + "," +
                    Str(c.normal.y) + (vy == 0.0f ? " resting" : " moving"));
  }
  void OnTriggerEnter(SceneObject& other) override {
    heard.push_back(Object().Name() + " enter " + other.Name());
  }
  void OnTriggerExit(SceneObject& other) override {
    heard.push_back(Object().Name() + " exit " + other.Name());
  }
  static std::string Str(float v) { return std::to_string(static_cast<int>(v)); }
};

class PhysicsEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    heard.clear();
    h.Registry().Register<Listener>("Listener");
    // A crate of mass 3.7 jumps through a one-way platform; its feet, a trigger child reaching
    // below its box, overlap what it stands on.
    h.WriteScene("Drop", R"({"objects": [
      {"name": "Ground", "position": [0, 0], "box": {"size": [10, 1]},
       "components": [{"type": "Listener"}]},
      {"name": "Platform", "position": [0, 3], "box": {"size": [1.4, 0.2], "oneWay": true},
       "components": [{"type": "Listener"}]},
      {"name": "Crate", "position": [0, 1.1],
       "body": {"mass": 3.7, "velocity": [0, 9]}, "box": {"size": [0.6, 0.75]},
       "components": [{"type": "Listener"}],
       "children": [{"name": "Feet", "position": [0, -0.45], "box": {"size": [0.5, 0.1],
                     "trigger": true}}]}]})");
  }
  EngineHarness h;
};

std::vector<std::string> HeardBy(const std::string& name) {
  std::vector<std::string> out;
  for (const auto& line : heard)
    if (line.rfind(name + " ", 0) == 0) out.push_back(line);
  return out;
}

TEST_F(PhysicsEngine, LandingAndTriggersReachBothObjectsAfterTheStep) {
  Engine& e = h.Start("Drop");
  h.Frames(100, 0.02f);
  SceneObject& crate = *e.Find("Crate");
  EXPECT_NEAR(crate.Position().y, 3.1f + 0.375f + 0.0175f, 0.003f);
  EXPECT_EQ(HeardBy("Crate"), std::vector<std::string>{"Crate hit Platform n=0,1 resting"});
  // The feet, carried up by the crate, passed through the platform and came to rest in it.
  EXPECT_EQ(HeardBy("Platform"),
            (std::vector<std::string>{"Platform enter Feet", "Platform exit Feet",
                                      "Platform enter Feet", "Platform hit Crate n=0,-1 resting"}));
  EXPECT_NEAR(e.Find("Crate/Feet")->Position().y, crate.Position().y - 0.45f, 1e-5f);
  EXPECT_TRUE(HeardBy("Ground").empty());
}

TEST_F(PhysicsEngine, DeactivatedSubtreeLeavesTheWorldAndComesBack) {
  Engine& e = h.Start("Drop");
  h.Frames(100, 0.02f);
  const int bodies = e.Physics().BodyCount();
  SceneObject& crate = *e.Find("Crate");
  heard.clear();
  crate.SetActive(false);
  EXPECT_EQ(e.Physics().BodyCount(), bodies - 2);  // the crate and its feet
  h.Frames(20, 0.02f);
  EXPECT_TRUE(heard.empty());
  crate.SetPosition({3, 5});
  crate.SetActive(true);
  EXPECT_EQ(e.Physics().BodyCount(), bodies);
  h.Frames(100, 0.02f);
  EXPECT_EQ(heard, (std::vector<std::string>{"Ground enter Feet", "Ground hit Crate n=0,-1 resting",
                                             "Crate hit Ground n=0,1 resting"}));
  EXPECT_NEAR(e.Find("Crate/Feet")->Position().x, 3.0f, 1e-5f);
}

}  // namespace
}  // namespace sky::test
