#pragma once
#include <vector>

#include <box2d/box2d.h>

#include "platform/physics/contact.h"
#include "platform/physics/object_pair.h"

namespace sky {

// Finds which enabled trigger boxes overlap which enabled boxes after each step and reports the
// overlaps that began and ended. It asks the solver's broad phase rather than its contacts: the
// solver makes no contacts between two static or kinematic bodies, and a trigger may be either.
// A trigger is swept from where it was after the previous step to where it is now, so that one
// moved further than its own size within a step (a view sweeping fast, a frame of several
// steps' worth of code moves) still meets every box on its way.
class TriggerTracker : public b2QueryCallback {
 public:
  // Appends exits (pairs no longer overlapping), then enters, each in pair order; then, for each
  // box a trigger passed over without overlapping it before or after, an enter and its exit.
  void Update(b2World& world, std::vector<PhysicsEvent>& events);
  // An object left the world: its overlaps end without an event, and its next sweep starts
  // where it comes back.
  void Forget(const SceneObject* object);

  // The broad phase's answer for the trigger being probed.
  bool ReportFixture(b2Fixture* fixture) override;

 private:
  // Where a body was after a step.
  struct Place {
    int id = 0;
    const SceneObject* object = nullptr;
    b2Vec2 position{0.0f, 0.0f};
    bool operator<(const Place& o) const { return id < o.id; }
  };
  // The probed trigger now, and how far its body moved since the previous step (zero when it
  // is new in the world).
  struct Sweep {
    b2Vec2 centre{0.0f, 0.0f};
    b2Vec2 halfSize{0.0f, 0.0f};
    b2Vec2 moved{0.0f, 0.0f};
  };

  static bool IsLiveTrigger(const b2Fixture& fixture);
  // How far `body` moved since the previous step.
  b2Vec2 Moved(const b2Body& body) const;
  static bool Crosses(b2Vec2 from, b2Vec2 to, b2Vec2 halfSize, const b2AABB& box);
  void Probe(b2World& world, const b2Fixture& trigger);
  static void SortPairs(std::vector<ObjectPair>& pairs);
  void Report(std::vector<PhysicsEvent>& events) const;
  void RememberPlaces(b2World& world);

  std::vector<ObjectPair> overlapping_;  // after the previous step, sorted
  std::vector<ObjectPair> found_;
  std::vector<ObjectPair> passed_;  // crossed within this step only
  std::vector<Place> places_;       // of every body after the previous step, sorted
  const b2Fixture* probe_ = nullptr;
  b2AABB probeBounds_{};  // where the probed trigger is now
  Sweep sweep_;
};

}  // namespace sky
