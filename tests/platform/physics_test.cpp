/*
 * Runs the physics world without the engine and checks the promises scenes rely on: exact resting
 * speeds, one-way platforms, trigger overlaps, following transforms, and bodies entering and
 * leaving the world. A helper scene owns the objects and tells the world about them in the order
 * the engine would; a test changes parts or positions, steps, and reads the returned events and
 * the positions written back. Objects must be placed before they take part, and moves made by code
 * must be announced before the next step. Expected values are worked out from the fixed step of
 * 0.02 s, where speed is updated before position. The last test runs one scene twice and compares
 * the results bit for bit.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "platform/scene/scene_object.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"

namespace sky {
namespace {

using Kind = PhysicsEvent::Kind;

// Fifty steps a second. Distances below follow from it: a speed of 5 covers 0.1 in a step.
constexpr float kStep = 0.02f;
// The solver holds a resting box 0.015 to 0.02 above what it rests on.
constexpr float kRestGap = 0.0175f;
// With the gap of 0.0175 this accepts 0.0145 to 0.0205, a little more than the range the solver
// leaves.
constexpr float kRestSlack = 0.003f;

// A world and its objects, driven the way the engine drives them: Place() announces an active
// subtree, Move() and Reparent() announce the moved subtree, Step() collects events.
class PhysicsScene {
 public:
  // Creates an object the world does not know yet; Place() must follow. Objects are held by
  // pointer, so the returned reference stays valid when the vector grows.
  SceneObject& Object(const std::string& name, Vector2 position) {
    objects_.push_back(std::make_unique<SceneObject>(nextId_++, name));
    objects_.back()->SetLocalPosition(position);
    return *objects_.back();
  }
  // A box alone: a static collider.
  SceneObject& Solid(const std::string& name, Vector2 position, Vector2 size) {
    SceneObject& o = Object(name, position);
    o.AddPart(std::make_unique<Box>());
    o.GetPart<Box>()->SetSize(size);
    return o;
  }
  SceneObject& Trigger(const std::string& name, Vector2 position, Vector2 size) {
    SceneObject& o = Solid(name, position, size);
    o.GetPart<Box>()->SetTrigger(true);
    return o;
  }
  // Has no body part, so it is static like a Solid; it goes through the loader because one-way can
  // only be set from a file.
  SceneObject& Platform(const std::string& name, Vector2 position, Vector2 size) {
    return Loaded(name, position, nullptr, {{"size", {size.x, size.y}}, {"oneWay", true}});
  }
  // Type and mass are set before the object is placed, so the world first sees the body in its
  // final form.
  SceneObject& Crate(const std::string& name, Vector2 position, Vector2 size,
                     BodyType type = BodyType::Dynamic, float mass = 1.0f) {
    SceneObject& o = Solid(name, position, size);
    o.AddPart(std::make_unique<Body>());
    o.GetPart<Body>()->SetType(type);
    o.GetPart<Body>()->SetMass(mass);
    return o;
  }
  // Parts the public setters do not reach (one-way, friction, fixed rotation) come from files.
  SceneObject& Loaded(const std::string& name, Vector2 position, const nlohmann::json* body,
                      const nlohmann::json& box) {
    SceneObject& o = Object(name, position);
    if (body) o.AddPart(Body::Load(*body, "test"));
    o.AddPart(Box::Load(box, "test"));
    return o;
  }

  // Adds parents before their children and stops at an inactive object, which keeps its whole
  // subtree out even where the children are active themselves.
  void Place(SceneObject& root) {
    if (!root.ActiveSelf()) return;
    world_.Add(root);
    for (SceneObject* child : root.Children()) Place(*child);
  }
  // Takes the same path as Place(), so it must run while the root is still active; on an inactive
  // root it returns at once and removes nothing.
  void Unplace(SceneObject& root) {
    if (!root.ActiveSelf()) return;
    world_.Remove(root);
    for (SceneObject* child : root.Children()) Unplace(*child);
  }
  // Unlike Place(), this goes through the whole subtree and tests each object's activity in the
  // hierarchy, because a parent's move changes the world position of its descendants too.
  void Announce(SceneObject& root) {
    if (root.ActiveInHierarchy()) world_.Moved(root);
    for (SceneObject* child : root.Children()) Announce(*child);
  }
  // Setting the position alone does not reach the world here; the announcement is what carries the
  // object and its children to their colliders.
  void Move(SceneObject& o, Vector2 position) {
    o.SetPosition(position);
    Announce(o);
  }
  // Only the child's subtree is announced, since the new parent has not moved.
  void Reparent(SceneObject& child, SceneObject& parent) {
    child.SetParent(&parent);
    Announce(child);
  }
  // The order matters: with SetActive(false) first, Unplace() would see an inactive root and leave
  // its bodies in the world.
  void Deactivate(SceneObject& o) {
    Unplace(o);
    o.SetActive(false);
  }
  // The mirror of Deactivate(): the object has to be active before Place() will accept it.
  void Activate(SceneObject& o) {
    o.SetActive(true);
    Place(o);
  }

  // Steps `count` times, running `fixedUpdate` before each step as components would.
  std::vector<PhysicsEvent> Step(int count = 1, const std::function<void()>& fixedUpdate = {}) {
    // Events of all the steps gather in this one list in order, so a test that needs to know the
    // step of an event has to step one at a time.
    std::vector<PhysicsEvent> events;
    for (int i = 0; i < count; ++i) {
      if (fixedUpdate) fixedUpdate();
      world_.Step(kStep, events);
    }
    return events;
  }

  // Declared before the objects, so it is destroyed after them: each object goes away while its
  // world still exists. The opposite order has its own test further down.
  PhysicsWorld world_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  int nextId_ = 1;
};

// The aliases below share this fixture, and TEST_F takes the alias as the suite name, which groups
// the tests without further classes.
class PhysicsTest : public ::testing::Test, public PhysicsScene {};
// One group of tests per promise of the layer.
using PhysicsResting = PhysicsTest;
using PhysicsTriggers = PhysicsTest;
using PhysicsTransform = PhysicsTest;
using PhysicsLifetime = PhysicsTest;
using PhysicsBodies = PhysicsTest;

// Ignores which of the two objects is a and which is b, so the tests do not depend on the order in
// which a pair is reported.
bool Between(const PhysicsEvent& e, const SceneObject& x, const SceneObject& y) {
  return (e.a == &x && e.b == &y) || (e.a == &y && e.b == &x);
}

int Count(const std::vector<PhysicsEvent>& events, Kind kind, const SceneObject& x,
          const SceneObject& y) {
  int n = 0;
  // Adds 1 for an event of this kind between the two objects and 0 otherwise; the assignment binds
  // last, after the comparison and the &&.
  for (const auto& e : events) n += e.kind == kind && Between(e, x, y);
  return n;
}

// The normal that `self` hears for a collision event.
Vector2 NormalFor(const PhysicsEvent& e, const SceneObject& self) {
  // The stored normal is the one a hears, pointing from b towards a; b hears it reversed. A crate
  // standing on the ground therefore gets (0, 1) whichever side it was reported on.
  return e.a == &self ? e.normal : e.normal * -1.0f;
}

// Returns a pointer into the given vector, or null. The vector must outlive the pointer and stay
// unchanged, so do not pass the temporary that Step() returns and keep the result.
const PhysicsEvent* FindEnter(const std::vector<PhysicsEvent>& events, const SceneObject& x,
                              const SceneObject& y) {
  for (const auto& e : events)
    if (e.kind == Kind::CollisionEnter && Between(e, x, y)) return &e;
  return nullptr;
}

using test::CaseName;

bool Overlapping(Vector2 p, Vector2 size, Vector2 q, Vector2 qSize) {
  // Strictly less, so boxes that merely touch do not overlap. For widths 1 and 2 the centres must
  // be closer than 1.5. The trigger tests use this as their own idea of what the world should
  // report.
  return std::fabs(p.x - q.x) < (size.x + qSize.x) / 2 &&
         std::fabs(p.y - q.y) < (size.y + qSize.y) / 2;
}

// ---- 1. Resting contacts read exactly zero vertical speed ----

struct LandingCase {
  const char* name;
  float mass;
  // Gap between the ground's top and the crate's bottom at the start.
  float dropHeight;
  bool climberForce;  // no gravity; a force of -110 per unit of mass each step, as a climber
};
void PrintTo(const LandingCase& c, std::ostream* out) { *out << c.name; }

class RestingLanding : public PhysicsTest, public ::testing::WithParamInterface<LandingCase> {};

// Once the landing is reported the vertical speed must equal 0 exactly, not nearly, in that step
// and in the 60 after it. Game code can then test for standing with a plain comparison.
TEST_P(RestingLanding, LandingBodyReadsExactlyZeroFromItsEnterOn) {
  const LandingCase c = GetParam();
  SceneObject& ground = Solid("Ground", {0, 0}, {10, 1});
  // 0.5 is half the ground's height and 0.375 half the crate's. For a drop of 2.8 the centre
  // starts at 3.675.
  SceneObject& crate =
      Crate("Crate", {0, 0.5f + 0.375f + c.dropHeight}, {0.6f, 0.75f}, BodyType::Dynamic, c.mass);
  // With gravity off, the force from push is the only thing pulling the crate down.
  if (c.climberForce) crate.GetPart<Body>()->SetGravityScale(0);
  Place(ground);
  Place(crate);
  // Runs before each step because a force lasts for one step. Multiplying by the mass gives an
  // acceleration of -110 whatever the mass is.
  auto push = [&] {
    if (c.climberForce) crate.GetPart<Body>()->AddForce({0, -110.0f * c.mass});
  };

  const PhysicsEvent* landed = nullptr;
  std::vector<PhysicsEvent> events;
  // The step's events are assigned to the outer vector before the search, so landed still points
  // at a live event after the loop. Up to 200 steps, or 4 seconds, are allowed for the fall.
  for (int i = 0; i < 200 && !landed; ++i)
    landed = FindEnter(events = Step(1, push), crate, ground);
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(NormalFor(*landed, crate), Vector2(0, 1));
  EXPECT_EQ(crate.GetPart<Body>()->Velocity().y, 0.0f);
  for (int i = 0; i < 60; ++i) {
    // Any event here fails the test: a resting contact must not end and begin again.
    EXPECT_TRUE(Step(1, push).empty());
    ASSERT_EQ(crate.GetPart<Body>()->Velocity().y, 0.0f) << "step " << i << " after landing";
  }
  EXPECT_NEAR(crate.Position().y, 0.5f + 0.375f + kRestGap, kRestSlack);
}

// Masses and heights; for 1.3, 3.7, 5 and 10 the solver alone leaves about 1e-7 on landing or
// while resting.
INSTANTIATE_TEST_SUITE_P(Physics, RestingLanding,
                         ::testing::Values(LandingCase{"Half", 0.5f, 2.8f, false},
                                           LandingCase{"One", 1.0f, 1.6f, false},
                                           LandingCase{"OnePointThree", 1.3f, 2.8f, false},
                                           LandingCase{"Two", 2.0f, 1.6f, true},
                                           LandingCase{"ThreePointSeven", 3.7f, 2.0f, false},
                                           LandingCase{"ThreePointSevenPushed", 3.7f, 2.0f, true},
                                           LandingCase{"Five", 5.0f, 1.1f, true},
                                           LandingCase{"Ten", 10.0f, 1.1f, true}),
                         CaseName());

// A body at rest takes the speed of what carries it: 0 on the stacked crate and exactly 0.7 on the
// rising lift. The upper crate is 0.2 off centre, so it rests on only part of the lower one.
TEST_F(PhysicsResting, RestingOnAStackOrAMovingPlatformReadsTheSupportsSpeed) {
  SceneObject& ground = Solid("Ground", {0, 0}, {10, 1});
  SceneObject& lower = Crate("Lower", {0, 0.89f}, {0.6f, 0.75f});
  SceneObject& upper = Crate("Upper", {0.2f, 3.0f}, {0.6f, 0.75f});
  SceneObject& lift = Crate("Lift", {5, 1}, {2, 0.2f}, BodyType::Kinematic);
  SceneObject& rider = Crate("Rider", {5, 2}, {0.6f, 0.75f}, BodyType::Dynamic, 1.3f);
  for (SceneObject* o : {&ground, &lower, &upper, &lift, &rider}) Place(*o);
  // The lift rises 0.7 * 0.02 = 0.014 a step and meets the rider while it is still falling.
  lift.GetPart<Body>()->SetVelocity({0, 0.7f});

  bool upperLanded = false;
  bool riderLanded = false;
  for (int i = 0; i < 150; ++i) {
    const auto events = Step();
    // The flags stay set once a landing was seen, so the exact speed is checked from the landing
    // step to the end of the loop.
    upperLanded |= FindEnter(events, upper, lower) != nullptr;
    riderLanded |= FindEnter(events, rider, lift) != nullptr;
    if (upperLanded) {
      ASSERT_EQ(upper.GetPart<Body>()->Velocity().y, 0.0f) << "step " << i;
    }
    if (riderLanded) {
      ASSERT_EQ(rider.GetPart<Body>()->Velocity().y, 0.7f) << "step " << i;
    }
  }
  // Without these two checks the test would pass if nobody ever landed, since the speed checks
  // above would never run.
  EXPECT_TRUE(upperLanded);
  EXPECT_TRUE(riderLanded);
}

// Exactly 0 means resting on top: a body stopped by a ceiling, which the solver may leave at
// exactly 0, reads a speed away from it; a body pushed down or sliding along a wall keeps its own.
TEST_F(PhysicsResting, SideAndUndersideContactsReadNonZero) {
  struct Jumper {
    SceneObject* crate;
    SceneObject* ceiling;
    bool climber;
  };
  std::vector<Jumper> jumpers;
  for (float mass : {1.0f, 3.7f}) {
    for (bool climber : {true, false}) {
      // Puts the four pairs at x = 0, 3, 6 and 9. The ceilings are 2 wide, so neighbours are 1
      // apart and cannot disturb each other.
      const float x = 3.0f * static_cast<float>(jumpers.size());
      SceneObject& ceiling = Solid("Ceiling", {x, 3}, {2, 0.2f});
      SceneObject& crate = Crate("Jumper", {x, 1.5f}, {0.6f, 0.75f}, BodyType::Dynamic, mass);
      Place(ceiling);
      Place(crate);
      if (climber) crate.GetPart<Body>()->SetGravityScale(0);
      // The crate's top starts at 1.875, 1.025 below the ceiling. A climber slows by 2.2 a step,
      // so its rising speeds 13.8, 11.6 down to 0.6 add up to 0.02 * 50.4 = 1.008: it just reaches
      // the ceiling with hardly any speed left. The others still move fast when they hit.
      crate.GetPart<Body>()->SetVelocity({0, climber ? 16.0f : 8.0f});
      jumpers.push_back({&crate, &ceiling, climber});
    }
  }
  SceneObject& wall = Solid("Wall", {-3, 5}, {1, 10});
  // Its right side starts at -4.2 and the wall's face is at -3.5, so at speed 4 it arrives after
  // about nine steps, already falling.
  SceneObject& faller = Crate("Faller", {-4.5f, 6}, {0.6f, 0.6f});
  SceneObject& hanger = Crate("Hanger", {-8, 2}, {0.6f, 0.6f});
  SceneObject& lid = Crate("Lid", {-8, 3.5f}, {2, 0.2f}, BodyType::Kinematic);
  for (SceneObject* o : {&wall, &faller, &hanger, &lid}) Place(*o);
  faller.GetPart<Body>()->SetVelocity({4, 0});
  // Without gravity the hanger stays still until the lid comes down on it, so its speed afterwards
  // comes from the lid alone.
  hanger.GetPart<Body>()->SetGravityScale(0);
  lid.GetPart<Body>()->SetVelocity({0, -3});

  int heard = 0;
  for (int i = 0; i < 50; ++i) {
    const auto events = Step(1, [&] {
      for (const Jumper& j : jumpers)
        if (j.climber) j.crate->GetPart<Body>()->AddForce({0, -110.0f * j.crate->GetPart<Body>()->Mass()});
    });
    for (const Jumper& j : jumpers) {
      if (const auto* e = FindEnter(events, *j.crate, *j.ceiling)) {
        ++heard;
        EXPECT_EQ(NormalFor(*e, *j.crate), Vector2(0, -1));
        // A reading of 0 here would look like standing on the ground to code that tests for
        // exactly 0.
        EXPECT_LT(j.crate->GetPart<Body>()->Velocity().y, 0.0f) << "mass " << j.crate->GetPart<Body>()->Mass();
      }
    }
    if (const auto* e = FindEnter(events, faller, wall)) {
      ++heard;
      EXPECT_EQ(NormalFor(*e, faller), Vector2(-1, 0));
      EXPECT_LT(faller.GetPart<Body>()->Velocity().y, -0.05f);  // friction with the wall slowed it
    }
    if (const auto* e = FindEnter(events, hanger, lid)) {
      ++heard;
      EXPECT_EQ(NormalFor(*e, hanger), Vector2(0, -1));
      // The lid is kinematic and does not slow down, so the hanger is pushed along at the lid's
      // speed.
      EXPECT_NEAR(hanger.GetPart<Body>()->Velocity().y, -3.0f, 1e-3f);
    }
  }
  // Four ceilings, one wall and one lid, each met once in the 50 steps. The exact count also
  // proves that the checks inside the ifs were run.
  EXPECT_EQ(heard, 6);
}

// ---- 2. One-way platforms ----

// Ground top at 0.5, platform 1.4 x 0.2 with its top at 3.1, world gravity -30.
class PhysicsOneWay : public PhysicsTest {
 protected:
  void SetUp() override {
    // Stronger than the default of -9.81; the speeds of the jumps below are chosen for this value,
    // at which a crate loses 0.6 a step.
    world_.SetGravity({0, -30});
    Place(ground_);
    Place(platform_);
  }
  static constexpr float kTop = 3.1f;
  // These initializers can call the scene's helpers because the base class, with its world and
  // object list, is already constructed. The objects enter the world later, in SetUp().
  SceneObject& ground_ = Solid("Ground", {0, 0}, {10, 1});
  SceneObject& platform_ = Platform("Platform", {0, 3}, {1.4f, 0.2f});
};

struct JumpCase {
  const char* name;
  // Upward speed given to the crate after it has settled on the ground.
  float speed;
  bool landsOnPlatform;
};
void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

class OneWayJump : public PhysicsOneWay, public ::testing::WithParamInterface<JumpCase> {};

// A jump from right below the platform must not be heard as a hit on the way up, and it ends on
// the platform only if the crate's bottom got above its top.
TEST_P(OneWayJump, PassesUpAndLandsOnlyFromAbove) {
  const JumpCase c = GetParam();
  SceneObject& crate = Crate("Crate", {0, 0.5f + 0.375f + kRestGap}, {0.6f, 0.75f});
  Place(crate);
  // Lets the crate come to rest first. The loop below then starts from a known height, with the
  // bottom at about 0.5175.
  Step(5);
  crate.GetPart<Body>()->SetVelocity({0, c.speed});

  float apexBottom = 0;
  int landings = 0;
  for (int i = 0; i < 150; ++i) {
    const auto events = Step();
    // Kept for the failure message, which shows how close the jump came to the platform's top. At
    // 12.3 the speeds 11.7, 11.1 and so on give a rise of 2.4 in twenty steps, so the bottom peaks
    // at 2.9175, below 3.1.
    apexBottom = std::max(apexBottom, crate.Position().y - 0.375f);
    if (const auto* e = FindEnter(events, crate, platform_)) {
      ++landings;
      EXPECT_EQ(NormalFor(*e, crate), Vector2(0, 1));
      EXPECT_EQ(crate.GetPart<Body>()->Velocity().y, 0.0f);
    }
  }
  // Exactly one landing: the way up must not count, and resting on the platform must not report a
  // second enter.
  EXPECT_EQ(landings, c.landsOnPlatform ? 1 : 0) << "highest bottom " << apexBottom;
  const float floor = c.landsOnPlatform ? kTop : 0.5f;
  EXPECT_NEAR(crate.Position().y, floor + 0.375f + kRestGap, kRestSlack);
}

// The bottom's highest point: 1.5 above the platform's top; 0.01 above it, so that the shapes
// touch all the way up and down and the contact turns on without a new begin; 0.2 below it,
// the crate's top well above the platform, so it falls back through to the ground.
INSTANTIATE_TEST_SUITE_P(Physics, OneWayJump,
                         ::testing::Values(JumpCase{"ClearsItFar", 16.0f, true},
                                           JumpCase{"JustClearsIt", 12.78f, true},
                                           JumpCase{"OnlyItsTopPassesAbove", 12.3f, false}),
                         CaseName());

class OneWayFall : public PhysicsOneWay, public ::testing::WithParamInterface<float> {};

// The slowest case moves more than 0.6 in a step and the fastest more than 1.8, against a platform
// 0.2 thick, so comparing only the positions after each step could miss it. The crate must stop
// there and never reach the ground.
TEST_P(OneWayFall, FastFallLandsOnAThinPlatform) {
  SceneObject& crate = Crate("Crate", {0, 6}, {0.6f, 0.75f});
  Place(crate);
  crate.GetPart<Body>()->SetVelocity({0, -GetParam()});
  const auto events = Step(40);
  EXPECT_EQ(Count(events, Kind::CollisionEnter, crate, platform_), 1);
  EXPECT_EQ(Count(events, Kind::CollisionEnter, crate, ground_), 0);
  EXPECT_NEAR(crate.Position().y, kTop + 0.375f + kRestGap, kRestSlack);
}

INSTANTIATE_TEST_SUITE_P(Physics, OneWayFall, ::testing::Values(30.0f, 45.0f, 60.0f, 90.0f), CaseName());

// ---- 3. Trigger areas ----

enum class Mover { BoxByCode, StaticByCode, KinematicBySpeed, DynamicBySpeed, TriggerByCode };

// How the mover gets across the area, and which of the two boxes is the trigger.
struct TriggerCase {
  const char* name;
  Mover mover;
  bool areaIsTrigger;  // when false the mover is the trigger and the area a plain box
};
void PrintTo(const TriggerCase& c, std::ostream* out) { *out << c.name; }

class TriggerMovers : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

// The mover crosses the area from left to right and back; every begin and end of the overlap is
// reported in the step it happens, and nothing else.
TEST_P(TriggerMovers, ReportEveryOverlapBeginAndEnd) {
  const TriggerCase c = GetParam();
  const Vector2 areaSize{2, 2};
  const Vector2 moverSize{1, 1};
  // The area has no body part in either form, so it stays where it is put.
  SceneObject& area =
      c.areaIsTrigger ? Trigger("Area", {0, 5}, areaSize) : Solid("Area", {0, 5}, areaSize);
  // At least one of the pair is a trigger; in the AnotherTrigger case both are.
  SceneObject& mover = c.mover == Mover::TriggerByCode || !c.areaIsTrigger
                           ? Trigger("Mover", {-3, 5}, moverSize)
                           : Solid("Mover", {-3, 5}, moverSize);
  const bool bySpeed = c.mover == Mover::KinematicBySpeed || c.mover == Mover::DynamicBySpeed;
  // The two excluded kinds stay boxes without a body part, the plainest form of collider.
  if (c.mover != Mover::BoxByCode && c.mover != Mover::TriggerByCode) {
    mover.AddPart(std::make_unique<Body>());
    mover.GetPart<Body>()->SetType(c.mover == Mover::StaticByCode     ? BodyType::Static
                        : c.mover == Mover::DynamicBySpeed ? BodyType::Dynamic
                                                           : BodyType::Kinematic);
    // Keeps the dynamic mover on its line at y = 5; otherwise it would fall out of the area.
    mover.GetPart<Body>()->SetGravityScale(0);
  }
  Place(area);
  Place(mover);

  int enters = 0;
  int exits = 0;
  bool inside = false;
  for (int i = 0; i < 120; ++i) {
    // Sixty steps of 0.1 take the mover from -3 to 3 and sixty more bring it back. It overlaps the
    // area while its centre is within 1.5 of x = 0, so it goes in and out twice.
    const float speed = i < 60 ? 5.0f : -5.0f;
    if (bySpeed) {
      mover.GetPart<Body>()->SetVelocity({speed, 0});
    } else {
      Move(mover, mover.Position() + Vector2(speed * kStep, 0));
    }
    const auto events = Step();
    // Computed after the step, from the position the world wrote back for movers driven by speed.
    // The expected events are the differences between this and the step before.
    const bool now = Overlapping(mover.Position(), moverSize, area.Position(), areaSize);
    EXPECT_EQ(Count(events, Kind::TriggerEnter, mover, area), now && !inside ? 1 : 0)
        << "step " << i;
    EXPECT_EQ(Count(events, Kind::TriggerExit, mover, area), !now && inside ? 1 : 0)
        << "step " << i;
    // The total catches what the two counts above cannot: collision events, or an enter and an
    // exit for the same pair in one step.
    EXPECT_EQ(events.size(), now != inside ? 1u : 0u) << "step " << i;
    enters += now && !inside;
    exits += !now && inside;
    inside = now;
  }
  EXPECT_EQ(enters, 2);
  EXPECT_EQ(exits, 2);
  // No collision response: a solver-moved body kept its speed through the area.
  if (bySpeed) {
    // Exact equality, since even a small push from the area would change the speed.
    EXPECT_EQ(mover.GetPart<Body>()->Velocity(), Vector2(-5, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerMovers,
    ::testing::Values(TriggerCase{"BoxMovedByCode", Mover::BoxByCode, true},
                      TriggerCase{"StaticBodyMovedByCode", Mover::StaticByCode, true},
                      TriggerCase{"KinematicBody", Mover::KinematicBySpeed, true},
                      TriggerCase{"DynamicBody", Mover::DynamicBySpeed, true},
                      TriggerCase{"AnotherTrigger", Mover::TriggerByCode, true},
                      TriggerCase{"StaticTriggerOverStaticBox", Mover::StaticByCode, false},
                      TriggerCase{"DynamicTriggerOverStaticBox", Mover::DynamicBySpeed, false}),
    CaseName());

// One crate falls through a trigger, one through a disabled box and one through nothing. The free
// one is the control: the other two must match its speed and height exactly.
TEST_F(PhysicsTriggers, TriggersAndDisabledBoxesMakeNoCollision) {
  SceneObject& area = Trigger("Area", {0, 0}, {4, 4});
  SceneObject& off = Solid("Off", {5, 0}, {4, 1});
  off.GetPart<Box>()->SetEnabled(false);
  SceneObject& throughArea = Crate("ThroughArea", {0, 3}, {1, 1});
  SceneObject& throughOff = Crate("ThroughOff", {5, 3}, {1, 1});
  SceneObject& free = Crate("Free", {10, 3}, {1, 1});
  for (SceneObject* o : {&area, &off, &throughArea, &throughOff, &free}) Place(*o);
  // In 60 steps the crates fall about 7.2, from 3 to about -4.2, which takes the first one right
  // through the area and out below -2.
  const auto events = Step(60);
  EXPECT_EQ(Count(events, Kind::TriggerEnter, throughArea, area), 1);
  EXPECT_EQ(Count(events, Kind::TriggerExit, throughArea, area), 1);
  // Both events belong to the trigger, so the disabled box reported nothing.
  EXPECT_EQ(events.size(), 2u);
  for (SceneObject* crate : {&throughArea, &throughOff}) {
    EXPECT_EQ(crate->GetPart<Body>()->Velocity(), free.GetPart<Body>()->Velocity()) << crate->Name();
    EXPECT_EQ(crate->Position().y, free.Position().y) << crate->Name();
  }
}

// A trigger moved by code further than its own size within a step meets every box on its way:
// each gets an enter and then its exit in that step, after the overlaps that began or ended.
// Boxes only near the way (inside the hull of a slanted jump, touching its edge, or carried
// along with the trigger) get nothing.
TEST_F(PhysicsTriggers, ATriggerMovedInOneJumpMeetsEveryBoxOnItsWay) {
  SceneObject& view = Trigger("View", {0, 0}, {6, 1.2f});
  std::vector<SceneObject*> platforms;
  // Heights 2, 5, 8, 11 and 14, alternating between x = -1 and x = 1. All lie within the width of
  // the view, which spans -3 to 3.
  for (int k = 0; k < 5; ++k)
    platforms.push_back(&Solid("Platform", {k % 2 ? 1.0f : -1.0f, 2.0f + 3.0f * k}, {1.4f, 0.2f}));
  SceneObject& edge = Solid("Edge", {3.5f, 8}, {1, 1});  // its side touches the view's
  SceneObject& rider = Solid("Rider", {0, 1}, {1, 0.2f});
  // As a child of the view it is placed and moved together with it, which is why it is absent from
  // the Place() list below.
  rider.SetParent(&view);
  SceneObject& corner = Solid("Corner", {20, 2}, {1, 1});
  for (SceneObject* o : {&view, &edge, &corner}) Place(*o);
  for (SceneObject* p : platforms) Place(*p);
  // Settles the starting state. Nothing overlaps yet: the view's top is at 0.6 and the first
  // platform's bottom at 1.9.
  ASSERT_TRUE(Step().empty());

  // Checks four platforms passed in one step: each has one enter, and the very next event is its
  // exit. The ASSERTs here return from the lambda only, not from the test.
  const auto expectPasses = [&](const std::vector<PhysicsEvent>& events, size_t first) {
    for (size_t k = first; k < first + 4; ++k) {
      const SceneObject& p = *platforms[k];
      const auto enter = std::find_if(events.begin(), events.end(), [&](const PhysicsEvent& e) {
        return e.kind == Kind::TriggerEnter && Between(e, view, p);
      });
      ASSERT_NE(enter, events.end()) << k;
      // Guards the reads of enter[1] below, which would go past the end if the enter were the last
      // event.
      ASSERT_NE(enter + 1, events.end()) << k;
      EXPECT_EQ(enter[1].kind, Kind::TriggerExit) << k;
      EXPECT_TRUE(Between(enter[1], view, p)) << k;
      EXPECT_EQ(Count(events, Kind::TriggerEnter, view, p), 1) << k;
      EXPECT_EQ(Count(events, Kind::TriggerExit, view, p), 1) << k;
    }
  };
  Move(view, {0, 14});  // up past four platforms onto the fifth
  auto events = Step();
  // One enter for the platform it stops on, plus an enter and an exit for each of the four it
  // passed: 1 + 4 * 2 = 9. Edge and Rider add nothing.
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events[0].kind, Kind::TriggerEnter);
  EXPECT_TRUE(Between(events[0], view, *platforms[4]));
  expectPasses(events, 0);

  Move(view, {0, 0});  // and back down in one jump
  events = Step();
  ASSERT_EQ(events.size(), 9u);
  // The overlap that ended comes first, then the four platforms passed on the way down.
  EXPECT_EQ(events[0].kind, Kind::TriggerExit);
  EXPECT_TRUE(Between(events[0], view, *platforms[4]));
  expectPasses(events, 0);

  Move(view, {30, 0});
  EXPECT_TRUE(Step().empty());
  // The view comes from (30, 0), so its height is half the distance covered. Its centre would have
  // to be below 3.1 to meet the corner box while x is between 23.5 and 16.5, but there it is
  // already at 3.25 to 6.75.
  Move(view, {10, 10});  // slanted: the corner box lies inside the jump's hull, off its way
  EXPECT_TRUE(Step().empty());
  Move(view, {20, 2.5f});
  events = Step();
  // The view stops on the corner box, so this is an overlap that began, with an enter and no exit
  // yet.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Count(events, Kind::TriggerEnter, view, corner), 1);
}

// A trigger's sweep starts where its body was after the previous step, whatever happened to the
// body since: moved by code, given another type, or new in the world (no sweep at all). Each
// case jumps a trigger over a thin wall within one step.
struct SweepStartCase {
  // One way of getting a trigger from x = -1 to the far side of the wall, and whether the wall
  // should hear of it.
  const char* name;
  bool passes;  // the wall gets an enter and its exit
  std::function<void(PhysicsScene&, SceneObject& trigger)> between;  // before the jump's step
  // The trigger is placed only after the first steps, so it has no earlier position to sweep from.
  bool newInTheWorld = false;
};
void PrintTo(const SweepStartCase& c, std::ostream* out) { *out << c.name; }

class TriggerSweepStart : public PhysicsTest, public ::testing::WithParamInterface<SweepStartCase> {};

TEST_P(TriggerSweepStart, IsWhereTheStepBeforeLeftIt) {
  const SweepStartCase& c = GetParam();
  SceneObject& wall = Solid("Wall", {0, 0}, {0.2f, 4});
  // Half widths of 0.25 and 0.1 mean the trigger overlaps the wall only while its centre is within
  // 0.35 of x = 0. The jumps below go from one side to the other without stopping there.
  SceneObject& trigger = Trigger("Trigger", {-1, 0}, {0.5f, 0.5f});
  trigger.AddPart(std::make_unique<Body>());
  trigger.GetPart<Body>()->SetType(BodyType::Static);
  trigger.GetPart<Body>()->SetGravityScale(0);
  Place(wall);
  if (!c.newInTheWorld) Place(trigger);
  // Gives a trigger already in the world a recorded position at -1 and shows that nothing overlaps
  // before the jump.
  ASSERT_TRUE(Step(2).empty());
  if (c.newInTheWorld) Place(trigger);
  // May step the world itself; events of such steps are dropped, and only those of the step below
  // are counted.
  c.between(*this, trigger);
  const auto events = Step();
  // Makes sure the case did get past the wall. A trigger that never moved would otherwise satisfy
  // the cases that expect no events.
  ASSERT_GT(trigger.Position().x, 0.5f);  // past the wall
  EXPECT_EQ(Count(events, Kind::TriggerEnter, trigger, wall), c.passes ? 1 : 0);
  EXPECT_EQ(Count(events, Kind::TriggerExit, trigger, wall), c.passes ? 1 : 0);
  EXPECT_EQ(events.size(), c.passes ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerSweepStart,
    ::testing::Values(
        SweepStartCase{"StaticMovedByCode", true,
                       [](PhysicsScene& s, SceneObject& mover) { s.Move(mover, {1, 0}); }},
        SweepStartCase{"StaticMovedTwice", true,
                       [](PhysicsScene& s, SceneObject& mover) {
                         s.Move(mover, {0.8f, 0});  // already past the wall: the sweep starts at -1
                         s.Move(mover, {1, 0});
                       }},
        SweepStartCase{"StaticTurnedKinematic", true,
                       [](PhysicsScene&, SceneObject& mover) {
                         mover.GetPart<Body>()->SetType(BodyType::Kinematic);
                         // 90 * 0.02 = 1.8 in one step, from -1 to 0.8, without ever stopping
                         // inside the wall.
                         mover.GetPart<Body>()->SetVelocity({90, 0});
                       }},
        SweepStartCase{"StaticMovedThenTurnedDynamic", true,
                       [](PhysicsScene& s, SceneObject& mover) {
                         s.Move(mover, {0.8f, 0});
                         // The code move to 0.8 and the 10 * 0.02 = 0.2 made by the solver fall in
                         // the same step. The sweep still has to begin at -1, or the wall would be
                         // missed.
                         mover.GetPart<Body>()->SetType(BodyType::Dynamic);
                         mover.GetPart<Body>()->SetVelocity({10, 0});
                       }},
        SweepStartCase{"KinematicTurnedStaticThenMoved", true,
                       [](PhysicsScene& s, SceneObject& mover) {
                         // Kinematic through the previous step, so it was collected there.
                         mover.GetPart<Body>()->SetType(BodyType::Kinematic);
                         // Runs with no speed set, so the trigger is still at -1 when it turns
                         // static.
                         s.Step();
                         mover.GetPart<Body>()->SetType(BodyType::Static);
                         s.Move(mover, {1, 0});
                       }},
        SweepStartCase{"KinematicPastTheWallTurnedStaticThenMovedAStepLater", false,
                       [](PhysicsScene& s, SceneObject& mover) {
                         mover.GetPart<Body>()->SetType(BodyType::Kinematic);
                         mover.GetPart<Body>()->SetVelocity({90, 0});
                         s.Step();  // to 0.8
                         mover.GetPart<Body>()->SetType(BodyType::Static);
                         // Records 0.8 as the trigger's position while it is static. The move to 1
                         // is then swept from there, beyond the wall; a position left over from
                         // before would report the wall again.
                         s.Step();
                         s.Move(mover, {1, 0});
                       }},
        SweepStartCase{"NewThenMovedByCode", false,
                       [](PhysicsScene& s, SceneObject& mover) { s.Move(mover, {1, 0}); },
                       true}),
    CaseName());

// Disabling either box or turning the area solid ends the overlap with an exit (both objects are
// still active); removing an object from the world ends it silently, and adding it back while
// still overlapping begins a new one.
TEST_F(PhysicsTriggers, OverlapsEndWhenABoxStopsTakingPart) {
  SceneObject& area = Trigger("Area", {0, 0}, {2, 2});
  SceneObject& visitor = Solid("Visitor", {0.5f, 0}, {1, 1});
  Place(area);
  Place(visitor);
  ASSERT_EQ(Count(Step(), Kind::TriggerEnter, area, visitor), 1);

  // Each toggle takes false to end the overlap and true to restore it, so one loop covers all
  // three. With the area solid, both boxes are static and no collision is reported between them.
  const std::vector<std::pair<const char*, std::function<void(bool)>>> toggles = {
      {"area disabled", [&](bool on) { area.GetPart<Box>()->SetEnabled(on); }},
      {"visitor disabled", [&](bool on) { visitor.GetPart<Box>()->SetEnabled(on); }},
      {"area made solid", [&](bool on) { area.GetPart<Box>()->SetTrigger(on); }},
  };
  for (const auto& [what, toggle] : toggles) {
    toggle(false);
    auto events = Step();
    EXPECT_EQ(Count(events, Kind::TriggerExit, area, visitor), 1) << what;
    EXPECT_EQ(events.size(), 1u) << what;
    // The exit must come once, not again in the steps that follow.
    EXPECT_TRUE(Step(3).empty()) << what;
    toggle(true);
    events = Step();
    EXPECT_EQ(Count(events, Kind::TriggerEnter, area, visitor), 1) << what;
    EXPECT_EQ(events.size(), 1u) << what;
  }
  // Here the step after removal must report no exit, unlike the toggles above: one of the objects
  // is no longer active to hear it.
  for (SceneObject* removed : {&visitor, &area}) {
    Deactivate(*removed);
    EXPECT_TRUE(Step(3).empty()) << removed->Name();
    Activate(*removed);
    EXPECT_EQ(Count(Step(), Kind::TriggerEnter, area, visitor), 1) << removed->Name();
  }
}

// ---- 4. Moving by code; children follow; bodies are written back ----

TEST_F(PhysicsTransform, MovingADynamicBodyByCodeKeepsItsSpeed) {
  SceneObject& crate = Crate("Crate", {0, 0}, {1, 1});
  Place(crate);
  crate.GetPart<Body>()->SetGravityScale(0);
  crate.GetPart<Body>()->SetVelocity({1, 0});
  // A move by code places the body without being taken for motion, so the speed set before it
  // survives. The next step then adds 1 * 0.02, giving x = 5.02.
  Move(crate, {5, 5});
  Step();
  EXPECT_EQ(crate.GetPart<Body>()->Velocity(), Vector2(1, 0));
  EXPECT_NEAR(crate.Position().x, 5.02f, 1e-5f);
  EXPECT_EQ(crate.Position().y, 5.0f);
}

// Whether the carrier is an object without parts that code moves down, or a dynamic body that
// falls.
enum class Carrier { MovedByCode, Falling };

struct FollowCase {
  const char* name;
  Carrier carrier;
  bool reparented;      // the child starts free and is put under the carrier once placed
  bool childIsBody;     // a static Body part rather than a box alone
  Vector2 scale{1, 1};  // given to the carrier once placed
};
void PrintTo(const FollowCase& c, std::ostream* out) { *out << c.name; }

class FollowCarriers : public PhysicsTest, public ::testing::WithParamInterface<FollowCase> {};

// The child's collider stays where its object is: trigger probes along its way see it exactly
// when the child object overlaps them.
TEST_P(FollowCarriers, ChildColliderGoesWhereItsObjectGoes) {
  const FollowCase c = GetParam();
  // Only the falling carrier needs a body; the other is a plain transform, so the child's collider
  // has to follow an object that has no collider itself.
  SceneObject& carrier = c.carrier == Carrier::Falling ? Crate("Carrier", {0, 10}, {0.5f, 0.5f})
                                                       : Object("Carrier", {0, 10});
  const Vector2 childSize{0.5f, 0.5f};
  SceneObject& child = c.childIsBody ? Crate("Child", {0, 11}, childSize, BodyType::Static)
                                     : Solid("Child", {0, 11}, childSize);
  // When parented here, the child enters the world through Place(carrier). Otherwise it is placed
  // on its own and reparented afterwards, so its existing collider must change over to following.
  if (!c.reparented) child.SetParent(&carrier);
  // A column of probes below, and one beside it that only a widened child reaches.
  std::vector<SceneObject*> probes;
  for (int k = 0; k < 8; ++k) probes.push_back(&Trigger("Probe", {0, 9.5f - k}, {0.2f, 0.2f}));
  // At x = 0.6 it is out of reach of a child 0.5 wide, for which the centres would have to be
  // within 0.35. At three times the width the limit is 0.75 + 0.1 = 0.85, and the child meets it.
  SceneObject& side = Trigger("Side", {0.6f, 7}, {0.2f, 4});
  probes.push_back(&side);
  Place(carrier);
  if (c.reparented) Place(child);
  for (SceneObject* p : probes) Place(*p);
  if (c.reparented) Reparent(child, carrier);
  // Scaled after placing, so the child's collider already exists and has to be rebuilt. The
  // announcement tells the world, as for a move.
  carrier.SetLocalScale(c.scale);
  Announce(carrier);

  std::vector<bool> inside(probes.size(), false);
  std::vector<int> enters(probes.size(), 0);
  for (int i = 0; i < 80; ++i) {
    // 80 steps of 0.12 bring the child from 11 down to 1.4, past the lowest probe at 2.5.
    if (c.carrier == Carrier::MovedByCode) Move(carrier, carrier.Position() - Vector2(0, 0.12f));
    const auto events = Step();
    const Vector2 scale = child.Scale();
    // A mirrored carrier has a scale of -3, so the absolute value gives the true size.
    const Vector2 size{childSize.x * std::fabs(scale.x), childSize.y * std::fabs(scale.y)};
    for (size_t k = 0; k < probes.size(); ++k) {
      SceneObject& probe = *probes[k];
      const bool now = Overlapping(child.Position(), size, probe.Position(), probe.GetPart<Box>()->Size());
      // Counts events of the child alone. A falling carrier has its own box and meets the probes
      // too, so the total number of events is not checked here.
      EXPECT_EQ(Count(events, Kind::TriggerEnter, child, probe), now && !inside[k] ? 1 : 0)
          << "step " << i << " probe " << k;
      EXPECT_EQ(Count(events, Kind::TriggerExit, child, probe), !now && inside[k] ? 1 : 0)
          << "step " << i << " probe " << k;
      enters[k] += now && !inside[k];
      inside[k] = now;
    }
  }
  // Leaves out the last entry, the side probe, and counts the entries equal to 1: each of the
  // eight column probes was entered exactly once.
  EXPECT_EQ(std::count(enters.begin(), enters.end() - 1, 1), 8) << "the column was passed";
  EXPECT_EQ(enters.back(), c.scale.x != 1.0f ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, FollowCarriers,
    ::testing::Values(
        FollowCase{"BoxUnderObjectMovedByCode", Carrier::MovedByCode, false, false},
        FollowCase{"BoxUnderFallingBody", Carrier::Falling, false, false},
        FollowCase{"StaticBodyReparentedUnderMovedObject", Carrier::MovedByCode, true, true},
        FollowCase{"StaticBodyReparentedUnderFallingBody", Carrier::Falling, true, true},
        FollowCase{"BoxUnderRescaledObject", Carrier::MovedByCode, false, false, {3, 1}},
        FollowCase{"BoxUnderMirroredFallingBody", Carrier::Falling, false, false, {-3, 1}}),
    CaseName());

TEST_F(PhysicsTransform, BoxOffsetAndSizeChangesMoveTheCollider) {
  SceneObject& area = Trigger("Area", {3, 0}, {1, 1});
  SceneObject& box = Solid("Box", {0, 0}, {1, 1});
  Place(area);
  Place(box);
  EXPECT_TRUE(Step().empty());
  // The object stays at 0 while its collider goes to 2.2, which is 0.8 from the area's centre and
  // so closer than the 1 at which they meet.
  box.GetPart<Box>()->SetOffset({2.2f, 0});
  EXPECT_EQ(Count(Step(), Kind::TriggerEnter, area, box), 1);
  box.GetPart<Box>()->SetOffset({0, 0});
  EXPECT_EQ(Count(Step(), Kind::TriggerExit, area, box), 1);
  // Half of 5.2 reaches 2.6, past the area's left side at 2.5.
  box.GetPart<Box>()->SetSize({5.2f, 1});
  EXPECT_EQ(Count(Step(), Kind::TriggerEnter, area, box), 1);
}

// Rebuilding a box keeps its contacts going: no second landing for what rests on it.
TEST_F(PhysicsTransform, ResizingOrRescalingUnderARestingBodyIsNoNewLanding) {
  SceneObject& ground = Solid("Ground", {0, 0}, {10, 1});
  SceneObject& crate = Crate("Crate", {0, 1}, {0.6f, 0.75f}, BodyType::Dynamic, 3.7f);
  Place(ground);
  Place(crate);
  ASSERT_EQ(Count(Step(30), Kind::CollisionEnter, crate, ground), 1);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"ground resized",
       [&] {
         ground.GetPart<Box>()->SetSize({12, 1});
       }},
      {"ground rescaled",
       [&] {
         // The earlier change still applies, so the ground is now 12 * 0.5 = 6 wide, still well
         // under the crate. The changes build on each other in list order.
         ground.SetLocalScale({0.5f, 1});
         Announce(ground);
       }},
      {"crate resized",
       [&] {
         crate.GetPart<Box>()->SetSize({0.5f, 0.75f});
       }},
      {"crate offset",
       [&] {
         crate.GetPart<Box>()->SetOffset({0.1f, 0});
       }},
  };
  for (const auto& [what, change] : changes) {
    change();
    // Neither an exit nor a new enter may appear, although the shape under or around the contact
    // was replaced.
    EXPECT_TRUE(Step(5).empty()) << what;
    EXPECT_EQ(crate.GetPart<Body>()->Velocity(), Vector2(0, 0)) << what;
  }
}

// ---- 5. Inactive objects have no body ----

TEST_F(PhysicsLifetime, RemovedBodyLeavesTheWorldAndComesBackWithItsSpeed) {
  SceneObject& crate = Crate("Crate", {0, 0}, {1, 1});
  crate.GetPart<Body>()->SetGravityScale(0);
  Place(crate);
  Place(crate);  // announcements may repeat
  EXPECT_EQ(world_.BodyCount(), 1);
  crate.GetPart<Body>()->SetVelocity({2, 0});
  // A force of 50 on a mass of 1 for 0.02 s adds 1 to the speed of 2, giving the 3 expected below.
  Step(1, [&] { crate.GetPart<Body>()->AddForce({50, 0}); });
  const Vector2 speed = crate.GetPart<Body>()->Velocity();
  ASSERT_NEAR(speed.x, 3.0f, 1e-5f);
  Deactivate(crate);
  // Deactivate() has already removed it; a repeated removal must do no harm either.
  world_.Remove(crate);
  EXPECT_EQ(world_.BodyCount(), 0);
  // The speed has to be readable with the object out of the world, because the body part keeps it
  // for the return.
  EXPECT_EQ(crate.GetPart<Body>()->Velocity(), speed);
  const Vector2 parked = crate.Position();
  Step(10);
  EXPECT_EQ(crate.Position(), parked);

  Activate(crate);
  EXPECT_EQ(world_.BodyCount(), 1);
  Step(10);
  // Ten steps at the kept speed of 3: 10 * 0.02 * 3 = 0.6. The force from before does not act
  // again.
  EXPECT_NEAR(crate.Position().x, parked.x + 0.6f, 1e-4f);
  Deactivate(crate);
  crate.GetPart<Body>()->SetVelocity({0, 3});  // kept while inactive
  Activate(crate);
  Step(10);
  EXPECT_NEAR(crate.Position().y, parked.y + 0.6f, 1e-4f);
}

// The copies sit in the crate's way; removed, they neither move nor stop it.
TEST_F(PhysicsLifetime, ThousandsOfRemovedCopiesLeaveOnlyTheActiveInTheWorld) {
  SceneObject& pool = Object("Pool", {0, 0});
  // Lays the copies out in rows of 100 with integer division: number 205 goes to (5, 2). The
  // column at x = 0 fills the space the crate falls through.
  auto spot = [](int i) {
    return Vector2(static_cast<float>(i % 100), static_cast<float>(i / 100));
  };
  for (int i = 0; i < 5000; ++i) Crate("Copy", spot(i), {0.5f, 0.5f}).SetParent(&pool);
  SceneObject& ground = Solid("Ground", {0, -1}, {10, 1});
  SceneObject& crate = Crate("Crate", {0, 3}, {1, 1});
  Place(pool);
  Place(ground);
  Place(crate);
  // 5000 copies, the ground and the crate. The pool has neither a box nor a body, so it does not
  // count.
  EXPECT_EQ(world_.BodyCount(), 5002);
  Deactivate(pool);
  EXPECT_EQ(world_.BodyCount(), 2);

  const auto events = Step(100);
  // The crate falls past the places of the copies to the ground. A removed copy still in the world
  // would stop it or add an event.
  EXPECT_EQ(Count(events, Kind::CollisionEnter, crate, ground), 1);
  EXPECT_EQ(events.size(), 1u);
  // Exact equality, since the copies are dynamic and would have fallen if they were still
  // simulated.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(pool.Children()[i]->Position(), spot(i));
  Activate(pool);
  EXPECT_EQ(world_.BodyCount(), 5002);
}

TEST_F(PhysicsLifetime, DestroyingAnObjectOrTheWorldFirstLeavesNothingDangling) {
  SceneObject& area = Trigger("Area", {0, 0}, {4, 4});
  Place(area);
  // Owned by the test and not by the scene, so that it can be destroyed while it is still in the
  // world.
  auto doomed = std::make_unique<SceneObject>(nextId_++, "Doomed");
  doomed->AddPart(std::make_unique<Box>());
  doomed->AddPart(std::make_unique<Body>());
  world_.Add(*doomed);
  ASSERT_EQ(Count(Step(), Kind::TriggerEnter, area, *doomed), 1);
  doomed.reset();
  // Destroying the object took its body out, leaving the area. The overlap ends without an exit,
  // as there is no object left to name in it.
  EXPECT_EQ(world_.BodyCount(), 1);
  EXPECT_TRUE(Step(3).empty());

  auto world = std::make_unique<PhysicsWorld>();
  SceneObject& crate = Crate("Crate", {0, 0}, {1, 1});
  world->Add(crate);
  crate.GetPart<Body>()->SetVelocity({1, 2});
  // The other order: the world goes first, with the crate still in it. The crate's parts must let
  // go of it, keep their values and go on accepting calls.
  world.reset();
  EXPECT_EQ(crate.GetPart<Body>()->Velocity(), Vector2(1, 2));
  crate.GetPart<Body>()->AddForce({1, 1});
  crate.GetPart<Box>()->SetSize({2, 2});
  // After losing its first world the crate can join another; with the area that makes two bodies.
  world_.Add(crate);
  EXPECT_EQ(world_.BodyCount(), 2);
}

// ---- Bodies: types, mass, gravity, forces, friction ----

struct TypeCase {
  const char* name;
  BodyType type;
  Vector2 after;  // position after 10 steps from the origin with velocity (1, 0) and a push
};
void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }

class BodyTypes : public PhysicsTest, public ::testing::WithParamInterface<TypeCase> {};

// All three get the same speed and push. The kinematic body moves by its speed and ignores both
// push and gravity, and the static one ignores all of it.
TEST_P(BodyTypes, MoveByTheirKind) {
  SceneObject& o = Crate("Body", {0, 0}, {1, 1}, GetParam().type);
  Place(o);
  o.GetPart<Body>()->SetVelocity({1, 0});
  Step(10, [&] { o.GetPart<Body>()->AddForce({0, 50}); });
  EXPECT_NEAR(o.Position().x, GetParam().after.x, 1e-4f);
  EXPECT_NEAR(o.Position().y, GetParam().after.y, 1e-3f);
}

// Dynamic: vy grows by (50 - 9.81) * 0.02 each step; y = 0.02 * sum of the first ten speeds.
INSTANTIATE_TEST_SUITE_P(Physics, BodyTypes,
                         ::testing::Values(TypeCase{"Dynamic", BodyType::Dynamic, {0.2f, 0.8842f}},
                                           TypeCase{"Kinematic", BodyType::Kinematic, {0.2f, 0}},
                                           TypeCase{"Static", BodyType::Static, {0, 0}}),
                         CaseName());

TEST_F(PhysicsBodies, TypeChangesAtRunTime) {
  SceneObject& climber = Crate("Climber", {0, 5}, {0.6f, 0.75f});
  Place(climber);
  Step(10);
  climber.GetPart<Body>()->SetType(BodyType::Static);  // captured
  // The speed is gone as soon as the type changes, before any step is made.
  EXPECT_EQ(climber.GetPart<Body>()->Velocity(), Vector2(0, 0));
  const Vector2 held = climber.Position();
  // Forces on a static body are dropped, not saved up. The speed after turning dynamic again must
  // be one step of gravity, -0.1962, with nothing left from these ten pushes.
  Step(10, [&] { climber.GetPart<Body>()->AddForce({0, -100}); });
  EXPECT_EQ(climber.Position(), held);
  climber.GetPart<Body>()->SetType(BodyType::Dynamic);
  Step(1);
  EXPECT_FLOAT_EQ(climber.GetPart<Body>()->Velocity().y, -9.81f * kStep);
}

TEST_F(PhysicsBodies, MassIsExactWhateverTheBoxSize) {
  for (float mass : {0.5f, 1.0f, 3.7f}) {
    std::vector<SceneObject*> crates;
    for (Vector2 size : {Vector2(0.6f, 0.75f), Vector2(1, 1), Vector2(0.3f, 2.7f)}) {
      crates.push_back(&Crate("Crate", {size.x * 10, 0}, size, BodyType::Dynamic, mass));
      crates.back()->GetPart<Body>()->SetGravityScale(0);
      Place(*crates.back());
    }
    // A body without a box has no shape to take a mass from, yet it must answer to a force just as
    // the crates do.
    SceneObject& shapeless = Object("Shapeless", {50, 0});
    shapeless.AddPart(std::make_unique<Body>());
    shapeless.GetPart<Body>()->SetMass(mass);
    shapeless.GetPart<Body>()->SetGravityScale(0);
    Place(shapeless);
    crates.push_back(&shapeless);
    Step(1, [&] {
      for (SceneObject* c : crates) c->GetPart<Body>()->AddForce({3, 0});
      for (SceneObject* c : crates) c->GetPart<Body>()->AddForce({4, 0});  // forces add up within a step
    });
    // No force is added here, so the speeds below must still be those of the first step: for a
    // mass of 0.5, 7 / 0.5 * 0.02 = 0.28.
    Step(1);  // and end with it
    EXPECT_FLOAT_EQ(crates[0]->GetPart<Body>()->Velocity().x, 7.0f / mass * kStep) << mass;
    // Compared exactly with the first crate: the mass comes from the part, and the shape must not
    // change it even by rounding.
    for (SceneObject* c : crates)
      EXPECT_EQ(c->GetPart<Body>()->Velocity(), crates[0]->GetPart<Body>()->Velocity()) << mass;
    // Clears the row, since the crates for the next mass are put in the same places.
    for (SceneObject* c : crates) Deactivate(*c);
  }
}

TEST_F(PhysicsBodies, GravityScaleAndWorldGravity) {
  EXPECT_EQ(world_.Gravity(), Vector2(0, -9.81f));
  // Set before the crates are placed, and it must hold for bodies that join afterwards.
  world_.SetGravity({0, -20});
  EXPECT_EQ(world_.Gravity(), Vector2(0, -20));
  std::vector<SceneObject*> crates;
  for (float scale : {0.0f, 1.0f, 2.5f}) {
    crates.push_back(&Crate("Crate", {scale * 10, 0}, {1, 1}));
    crates.back()->GetPart<Body>()->SetGravityScale(scale);
    Place(*crates.back());
  }
  Step();
  EXPECT_EQ(crates[0]->GetPart<Body>()->Velocity().y, 0.0f);
  EXPECT_FLOAT_EQ(crates[1]->GetPart<Body>()->Velocity().y, -20 * kStep);
  // The scale multiplies the world's gravity: 2.5 * 20 * 0.02 = 1 downwards after one step.
  EXPECT_FLOAT_EQ(crates[2]->GetPart<Body>()->Velocity().y, -2.5f * 20 * kStep);
}

TEST_F(PhysicsBodies, FrictionStopsASlidingBody) {
  const nlohmann::json body = {{"mass", 1}};
  SceneObject& rough = Solid("Rough", {0, 0}, {20, 1});
  // Friction is set to 0 on both the slick floor and the box that slides on it; the rough pair
  // keeps the default on both sides.
  SceneObject& slick = Loaded("Slick", {0, -10}, nullptr, {{"size", {20, 1}}, {"friction", 0}});
  SceneObject& onRough = Loaded("OnRough", {-5, 0.89f}, &body, {{"size", {0.6f, 0.75f}}});
  SceneObject& onSlick =
      Loaded("OnSlick", {-5, -9.11f}, &body, {{"size", {0.6f, 0.75f}}, {"friction", 0}});
  for (SceneObject* o : {&rough, &slick, &onRough, &onSlick}) Place(*o);
  onRough.GetPart<Body>()->SetVelocity({3, 0});
  onSlick.GetPart<Body>()->SetVelocity({3, 0});
  Step(100);
  EXPECT_NEAR(onRough.GetPart<Body>()->Velocity().x, 0.0f, 1e-5f);
  // Sliding from 3 to a stop with friction 0.4 takes about 9 / (2 * 0.4 * 9.81) = 1.15, so the box
  // stops near -3.85. The limit leaves room for the solver.
  EXPECT_LT(onRough.Position().x, -3.5f);
  // After 100 steps of 0.06 it has gone from -5 to about 1, still on the floor that ends at 10.
  EXPECT_NEAR(onSlick.GetPart<Body>()->Velocity().x, 3.0f, 1e-4f);
}

// ---- The game's numbers ----

// Ground top at 0.695, so a resting climber's centre is at 1.085; lanes at x = -1 and +1; a
// one-way platform 1.4 x 0.2 with its top 3 units higher in the right lane.
class PhysicsLayout : public PhysicsTest {
 protected:
  static constexpr float kGroundTop = 0.695f;
  // Ground top 0.695 + half height 0.375 + a solver gap of 0.015.
  static constexpr float kStand = 1.085f;
  static constexpr float kJumpSpeed = 32.0f;
  static constexpr float kSideSpeed = 5.3f;
  static constexpr float kFall = -110.0f;

  void SetUp() override {
    Place(ground_);
    Place(platform_);
  }
  // Starts at its resting height with gravity off, so without the force that Run() applies it
  // would just hover.
  SceneObject& Climber(float lane) {
    const nlohmann::json body = {{"mass", 1}, {"gravityScale", 0}, {"fixedRotation", true}};
    SceneObject& c = Loaded("Climber", {lane, kStand}, &body, {{"size", {0.6f, 0.75f}}});
    Place(c);
    return c;
  }
  // Applies the fall force before each step, as a climber's own update would. With a mass of 1 the
  // force is also the acceleration, so the speed drops by 2.2 a step.
  std::vector<PhysicsEvent> Run(SceneObject& climber, int steps) {
    return Step(steps, [&] { climber.GetPart<Body>()->AddForce({0, kFall}); });
  }

  SceneObject& ground_ = Solid("Ground", {0, kGroundTop - 0.5f}, {10, 1});
  // The centre is half a thickness below the top, which puts the top at 3.695.
  SceneObject& platform_ = Platform("Platform", {1, kGroundTop + 3 - 0.1f}, {1.4f, 0.2f});
};

TEST_F(PhysicsLayout, ClimberStandsAtItsHeight) {
  SceneObject& climber = Climber(-1);
  Run(climber, 20);
  EXPECT_NEAR(climber.Position().y, kStand, 1e-3f);
  EXPECT_EQ(climber.GetPart<Body>()->Velocity(), Vector2(0, 0));
}

TEST_F(PhysicsLayout, SideJumpLandsOnTheOtherLanesPlatformAndStays) {
  SceneObject& climber = Climber(-1);
  Run(climber, 10);
  climber.GetPart<Body>()->SetVelocity({kSideSpeed, kJumpSpeed});
  float top = 0;
  const PhysicsEvent* landed = nullptr;
  std::vector<PhysicsEvent> events;
  for (int i = 0; i < 100 && !landed; ++i) {
    events = Run(climber, 1);
    // After the first step the speed is 29.8, then 2.2 less each step; fourteen rising steps add
    // up to 217 * 0.02 = 4.34.
    top = std::max(top, climber.Position().y);
    landed = FindEnter(events, climber, platform_);
  }
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(NormalFor(*landed, climber), Vector2(0, 1));
  EXPECT_EQ(climber.GetPart<Body>()->Velocity().y, 0.0f);
  // Steps of 0.02 s rise 4.34, a little less than the continuous 32^2 / 220 = 4.65.
  EXPECT_NEAR(top - kStand, 4.34f, 0.02f);
  // The climber moves 5.3 * 0.02 = 0.106 sideways a step. Fourteen steps up and about eight down
  // to the platform give 22 * 0.106 = 2.33, which lies between these limits.
  EXPECT_GE(climber.Position().x - -1.0f, 2.2f);
  EXPECT_LE(climber.Position().x - -1.0f, 2.5f);
  const float landedX = climber.Position().x;
  // No events at all for 2 seconds: it neither slides off the platform nor lands a second time.
  EXPECT_TRUE(Run(climber, 100).empty());
  EXPECT_NEAR(climber.Position().x, landedX, 0.1f);
  EXPECT_NEAR(climber.Position().y, kStand + 3, 1e-3f);
  EXPECT_EQ(climber.GetPart<Body>()->Velocity(), Vector2(0, 0));
}

TEST_F(PhysicsLayout, StraightJumpPassesUpThroughThePlatformAndLandsOnIt) {
  SceneObject& climber = Climber(1);
  Run(climber, 10);
  climber.GetPart<Body>()->SetVelocity({0, kJumpSpeed});
  const auto events = Run(climber, 100);
  EXPECT_EQ(Count(events, Kind::CollisionEnter, climber, platform_), 1);
  // It had been standing on the ground before this run, so an enter here would mean it fell back
  // down.
  EXPECT_EQ(Count(events, Kind::CollisionEnter, climber, ground_), 0);
  EXPECT_NEAR(climber.Position().y, kStand + 3, 1e-3f);
}

TEST_F(PhysicsLayout, ClimberTurnedTriggerFallsThroughAndLandsBelowOnceSolid) {
  SceneObject& climber = Climber(1);
  // Starts 0.2 above its standing height on the platform, so it drops onto it from above.
  Move(climber, {1, kStand + 3.2f});
  ASSERT_EQ(Count(Run(climber, 30), Kind::CollisionEnter, climber, platform_), 1);

  climber.GetPart<Box>()->SetTrigger(true);
  // Three steps at 2.2, 4.4 and 6.6 take it down by 0.264, from about 4.085 to 3.821. Its bottom
  // is then at about 3.446 and its top at 4.196, so it still spans the platform.
  auto events = Run(climber, 3);
  EXPECT_EQ(Count(events, Kind::TriggerEnter, climber, platform_), 1);
  // Solid again while still in the platform: the one-way rule lets it go on down.
  ASSERT_LT(climber.Position().y - 0.375f, kGroundTop + 3);
  ASSERT_GT(climber.Position().y + 0.375f, kGroundTop + 3 - 0.2f);
  // Ends the trigger overlap, which is why an exit is expected below although the two boxes still
  // overlap at this moment.
  climber.GetPart<Box>()->SetTrigger(false);
  events = Run(climber, 60);
  EXPECT_EQ(Count(events, Kind::TriggerExit, climber, platform_), 1);
  EXPECT_EQ(Count(events, Kind::CollisionEnter, climber, platform_), 0);
  EXPECT_EQ(Count(events, Kind::CollisionEnter, climber, ground_), 1);
  EXPECT_NEAR(climber.Position().y, kStand, 1e-3f);
}

// ---- Determinism ----

std::vector<float> TraceOfAScene() {
  // A fresh scene for each call: object ids start at 1 again, so the ids written to the trace can
  // be compared between runs.
  PhysicsScene sim;
  SceneObject& ground = sim.Solid("Ground", {0, 0}, {10, 1});
  SceneObject& area = sim.Trigger("Area", {1, 3}, {2, 2});
  SceneObject& platform = sim.Platform("Platform", {1, 3.5f}, {1.4f, 0.2f});
  std::vector<SceneObject*> crates;
  // Six crates in a rising slanted row with masses from 0.5 to 5.5, so that they fall past the
  // area and the platform and onto each other.
  for (int i = 0; i < 6; ++i)
    crates.push_back(&sim.Crate("Crate", {-2.0f + 0.7f * i, 1.0f + i}, {0.6f, 0.6f},
                                BodyType::Dynamic, 0.5f + i));
  for (SceneObject* o : {&ground, &area, &platform}) sim.Place(*o);
  for (SceneObject* c : crates) sim.Place(*c);
  std::vector<float> trace;
  for (int i = 0; i < 150; ++i) {
    // Disturbs the scene in the middle of the run, always at the same step.
    if (i == 20) crates[0]->GetPart<Body>()->SetVelocity({2, 14});
    // Events go in as they come, so a different order between runs changes the trace even when the
    // positions agree.
    for (const auto& e : sim.Step())
      trace.insert(trace.end(), {static_cast<float>(e.kind), static_cast<float>(e.a->Id()),
                                 static_cast<float>(e.b->Id()), e.normal.x, e.normal.y});
    for (SceneObject* c : crates) trace.insert(trace.end(), {c->Position().x, c->Position().y});
  }
  return trace;
}

TEST(PhysicsDeterminism, SameCallsGiveTheSameRunBitForBit) {
  const auto first = TraceOfAScene();
  const auto second = TraceOfAScene();
  // Must stop the test on a mismatch, because the comparison below reads as many bytes from the
  // second trace as the first one has.
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes, which is stricter than ==: 0.0 and -0.0 would count as different.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

}  // namespace
}  // namespace sky
