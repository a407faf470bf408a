#pragma once
#include <vector>

#include <box2d/box2d.h>

#include "platform/physics/contact.h"
#include "platform/physics/object_pair.h"

namespace sky {

// Reports a collision when a pair of objects starts to touch with the contact enabled. It keeps
// its own list of such pairs from step to step, because the solver's begin-contact callback
// comes when shapes touch, which may be long before a one-way platform lets the contact act.
class ContactTracker {
 public:
  // Makes a vertical speed of exactly 0 (relative to the body below) mean "resting on top": it
  // clears what the solver leaves on resting bodies (about 1e-7 for masses other than 1), and a
  // body stopped against the underside of another, which the solver may leave at exactly 0,
  // reads a hair of speed away from it.
  void SettleResting(b2World& world) const;
  // Appends an enter event for each pair touching now but not after the previous step.
  void Collect(b2World& world, std::vector<PhysicsEvent>& events);
  // An object left the world: its pairs end without an event.
  void Forget(const SceneObject* object);

 private:
  static bool IsSolid(b2Contact& contact);
  // Calls f(body, other, normal from other towards body) for both sides of each solid contact;
  // true if any call changed a speed.
  template <class F>
  static bool ForEachSolid(b2World& world, F&& f);
  // For `body` on top of `other`, and for `body` under it.
  static bool Settle(b2Body& body, const b2Body& other, b2Vec2 normal);
  static bool Release(b2Body& body, const b2Body& other, b2Vec2 normal);

  std::vector<ObjectPair> touching_;  // sorted
  std::vector<ObjectPair> scratch_;
};

}  // namespace sky
