#pragma once
#include <box2d/box2d.h>

#include "platform/base/vector2.h"

namespace sky {

class Box;
class SceneObject;

// Links between the solver's bodies and fixtures and our objects. Every solver body carries its
// scene object; the object's Box describes the body's only fixture.
inline b2Vec2 ToSolver(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromSolver(b2Vec2 v) { return {v.x, v.y}; }
SceneObject* ObjectOf(const b2Body& body);
const Box& BoxOf(const b2Fixture& fixture);

// The fixture's box in world space, without the skin the solver keeps around polygons.
b2AABB BoxBounds(const b2Fixture& fixture);
// Boxes that only touch along an edge do not overlap.
bool Overlap(const b2AABB& a, const b2AABB& b);

}  // namespace sky
