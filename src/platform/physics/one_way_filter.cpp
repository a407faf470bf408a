#include "platform/physics/one_way_filter.h"

#include "platform/physics/box.h"
#include "platform/physics/solver_data.h"

namespace sky {

namespace {
// Rising slower than this counts as resting; what the solver leaves on a resting body is far
// smaller.
constexpr float kRisingSpeed = 1e-3f;
// How far a landing body's bottom may sit below the platform's top: the solver's own overlap
// plus what a body near the top of its jump sinks in one step.
constexpr float kLandingDepth = 0.05f;
}  // namespace

void OneWayFilter::PreSolve(b2Contact* contact, const b2Manifold* /*oldManifold*/) {
  const b2Fixture& a = *contact->GetFixtureA();
  const b2Fixture& b = *contact->GetFixtureB();
  if ((BoxOf(a).OneWay() && PassesThrough(a, b)) || (BoxOf(b).OneWay() && PassesThrough(b, a)))
    contact->SetEnabled(false);
}

bool OneWayFilter::PassesThrough(const b2Fixture& platform, const b2Fixture& other) {
  const float rising =
      other.GetBody()->GetLinearVelocity().y - platform.GetBody()->GetLinearVelocity().y;
  if (rising > kRisingSpeed) return true;
  return BoxBounds(other).lowerBound.y < BoxBounds(platform).upperBound.y - kLandingDepth;
}

}  // namespace sky
