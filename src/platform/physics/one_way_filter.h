#pragma once
#include <box2d/box2d.h>

namespace sky {

// Turns off the solver's contacts with one-way platforms for bodies that come from below. The
// solver asks before it resolves a touching contact, at the start of each step and again at the
// moment of impact of a fast body, so a fast fall is judged where it meets the platform.
class OneWayFilter : public b2ContactListener {
 public:
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

 private:
  // Whether `other` goes through `platform`: it moves up relative to the platform, or its bottom
  // is already below the platform's top (it is coming through from below or the side).
  static bool PassesThrough(const b2Fixture& platform, const b2Fixture& other);
};

}  // namespace sky
