#include "platform/physics/contact_tracker.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/solver_data.h"

namespace sky {

namespace {
// A contact normal this close to straight up means one body rests on the other.
constexpr float kUpNormal = 0.7f;
// Vertical speeds closer than this to the other body's are solver residue.
constexpr float kRestingSpeed = 1e-3f;
// What a body stopped against something above it reads: leaving it, far too slowly to matter.
constexpr float kLeavingSpeed = 1e-4f;
// Stacks settle from the bottom; a few passes cover the stacks a scene builds.
constexpr int kSettlePasses = 4;
}  // namespace

bool ContactTracker::IsSolid(b2Contact& contact) {
  return contact.IsTouching() && contact.IsEnabled();
}

template <class F>
bool ContactTracker::ForEachSolid(b2World& world, F&& f) {
  bool changed = false;
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!IsSolid(*c)) continue;
    b2WorldManifold manifold;
    c->GetWorldManifold(&manifold);  // normal from A towards B
    b2Body& a = *c->GetFixtureA()->GetBody();
    b2Body& b = *c->GetFixtureB()->GetBody();
    changed |= f(b, a, manifold.normal);
    changed |= f(a, b, -manifold.normal);
  }
  return changed;
}

void ContactTracker::SettleResting(b2World& world) const {
  // Undersides first, so that a body both under something and on something reads as resting.
  ForEachSolid(world, Release);
  for (int pass = 0; pass < kSettlePasses; ++pass)
    if (!ForEachSolid(world, Settle)) return;
}

bool ContactTracker::Settle(b2Body& body, const b2Body& other, b2Vec2 normal) {
  if (body.GetType() != b2_dynamicBody || normal.y < kUpNormal) return false;
  const b2Vec2 v = body.GetLinearVelocity();
  const float support = other.GetLinearVelocity().y;
  if (v.y == support || std::fabs(v.y - support) > kRestingSpeed) return false;
  body.SetLinearVelocity({v.x, support});
  return true;
}

bool ContactTracker::Release(b2Body& body, const b2Body& other, b2Vec2 normal) {
  if (body.GetType() != b2_dynamicBody || normal.y > -kUpNormal) return false;
  const b2Vec2 v = body.GetLinearVelocity();
  const float ceiling = other.GetLinearVelocity().y;
  if (std::fabs(v.y - ceiling) > kRestingSpeed) return false;
  body.SetLinearVelocity({v.x, std::min(v.y, ceiling - kLeavingSpeed)});
  return true;
}

void ContactTracker::Collect(b2World& world, std::vector<PhysicsEvent>& events) {
  scratch_.clear();
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!IsSolid(*c)) continue;
    b2WorldManifold manifold;
    c->GetWorldManifold(&manifold);
    SceneObject& a = *ObjectOf(*c->GetFixtureA()->GetBody());
    SceneObject& b = *ObjectOf(*c->GetFixtureB()->GetBody());
    scratch_.push_back(ObjectPair::Of(a, b, FromSolver(-manifold.normal)));
  }
  std::sort(scratch_.begin(), scratch_.end());
  for (const ObjectPair& p : scratch_)
    if (!std::binary_search(touching_.begin(), touching_.end(), p))
      events.push_back({PhysicsEvent::Kind::CollisionEnter, p.a, p.b, p.normal});
  touching_.swap(scratch_);
}

void ContactTracker::Forget(const SceneObject* object) {
  std::erase_if(touching_, [&](const ObjectPair& p) { return p.Involves(object); });
}

}  // namespace sky
