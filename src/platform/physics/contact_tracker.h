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
  // Clears what the solver leaves of the vertical speed of bodies resting on top of another
  // (about 1e-7 for masses other than 1), so that a resting body reads exactly the speed of
  // what it rests on, 0 on static ground.
  void SettleResting(b2World& world) const;
  // Appends an enter event for each pair touching now but not after the previous step.
  void Collect(b2World& world, std::vector<PhysicsEvent>& events);
  // An object left the world: its pairs end without an event.
  void Forget(const SceneObject* object);

 private:
  static bool IsSolid(b2Contact& contact);
  // Settles `top` if it rests on `below` (the normal points from below towards top).
  static bool Settle(b2Body& top, const b2Body& below, b2Vec2 normal);

  std::vector<ObjectPair> touching_;  // sorted
  std::vector<ObjectPair> scratch_;
};

}  // namespace sky
