#pragma once
#include <vector>

#include <box2d/box2d.h>

#include "platform/physics/contact.h"
#include "platform/physics/object_pair.h"

namespace sky {

// Finds which enabled trigger boxes overlap which enabled boxes after each step and reports the
// overlaps that began and ended. It asks the solver's broad phase rather than its contacts: the
// solver makes no contacts between two static or kinematic bodies, and a trigger may be either.
class TriggerTracker : public b2QueryCallback {
 public:
  // Appends exits (pairs no longer overlapping), then enters, each in pair order.
  void Update(b2World& world, std::vector<PhysicsEvent>& events);
  // An object left the world: its overlaps end without an event.
  void Forget(const SceneObject* object);

  // The broad phase's answer for the trigger being probed.
  bool ReportFixture(b2Fixture* fixture) override;

 private:
  static bool IsLiveTrigger(const b2Fixture& fixture);
  void Probe(b2World& world, const b2Fixture& trigger);
  void Report(std::vector<PhysicsEvent>& events) const;

  std::vector<ObjectPair> overlapping_;  // after the previous step, sorted
  std::vector<ObjectPair> found_;
  const b2Fixture* probe_ = nullptr;
  b2AABB probeBounds_{};
};

}  // namespace sky
