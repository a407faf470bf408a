/*
 * Leads from the solver's handles back to the scene and measures boxes exactly. A fixture is
 * followed through its body's user data to the object and on to that object's Box part, so BoxOf
 * needs an object that still has one.
 */
#include "platform/physics/solver_data.h"

#include "platform/scene/scene_object.h"
#include "platform/physics/box.h"

namespace sky {

SceneObject* ObjectOf(const b2Body& body) {
  // The solver offers its user data only through a non-const accessor.
  return reinterpret_cast<SceneObject*>(const_cast<b2Body&>(body).GetUserData().pointer);
}

const Box& BoxOf(const b2Fixture& fixture) { return *ObjectOf(*fixture.GetBody())->GetPart<Box>(); }

b2AABB BoxBounds(const b2Fixture& fixture) {
  const auto& shape = static_cast<const b2PolygonShape&>(*fixture.GetShape());
  const b2Transform& xf = fixture.GetBody()->GetTransform();
  b2AABB bounds;
  // Starting from the first corner, not from zero, keeps the world origin out of the bounds.
  bounds.lowerBound = bounds.upperBound = b2Mul(xf, shape.m_vertices[0]);
  for (int i = 1; i < shape.m_count; ++i) {
    const b2Vec2 v = b2Mul(xf, shape.m_vertices[i]);
    bounds.lowerBound = b2Min(bounds.lowerBound, v);
    bounds.upperBound = b2Max(bounds.upperBound, v);
  }
  return bounds;
}

bool Overlap(const b2AABB& a, const b2AABB& b) {
  // With strict comparisons, x spans 0..1 and 1..2 fail at 1 < 1.
  return a.lowerBound.x < b.upperBound.x && b.lowerBound.x < a.upperBound.x &&
         a.lowerBound.y < b.upperBound.y && b.lowerBound.y < a.upperBound.y;
}

}  // namespace sky
