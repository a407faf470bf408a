#pragma once
#include <memory>
#include <vector>

#include "platform/base/vector2.h"
#include "platform/physics/contact.h"

class b2Body;

namespace sky {

class SceneObject;

// The scene's physics, on the Box2D solver. The engine tells it which objects are active and
// which were moved by code; a step reports collision and trigger events in a fixed order.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vector2 Gravity() const;
  void SetGravity(Vector2 gravity);

  // `object` (one object, not its subtree) became active in the hierarchy / stopped being so.
  // Objects without a body or a box are ignored. Both calls may repeat. Remove keeps the body's
  // velocity and ends the object's contacts and trigger overlaps without events (the object may
  // be about to be destroyed); added back, it reports new ones.
  void Add(SceneObject& object);
  void Remove(SceneObject& object);
  // `object`'s world transform was changed by code (its children are announced separately).
  // Calls that come while Step writes bodies back are ignored: the world moves the bodies of
  // the written objects' children itself.
  void Moved(SceneObject& object);

  // One fixed step of dt seconds; then dynamic and kinematic bodies are written back to their
  // objects. Appends the step's events to `events`: collision enters, then trigger exits, then
  // trigger enters, then an enter and its exit for each box a trigger passed over within the
  // step, each group ordered by the ids of (a, b), a having the lower id.
  void Step(float dt, std::vector<PhysicsEvent>& events);

  // Solver bodies currently in the world (for tests and benchmarks).
  int BodyCount() const;

 private:
  friend class Body;
  friend class Box;
  b2Body* SolverBodyOf(const SceneObject& object) const;
  b2Body* CreateSolverBody(SceneObject& object);
  // Brings the solver body in line with the object's world position and scale.
  void Follow(SceneObject& object, b2Body& body);
  void FollowSubtree(SceneObject& object);
  void WriteBack();
  // Destroys a solver body and forgets the pairs of its object (which may be mid-destruction).
  void Discard(b2Body& body);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sky
