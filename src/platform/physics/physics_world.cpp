#include "platform/physics/physics_world.h"

#include <cstdint>

#include <box2d/box2d.h>

#include "platform/scene/scene_object.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/physics/contact_tracker.h"
#include "platform/physics/one_way_filter.h"
#include "platform/physics/solver_data.h"
#include "platform/physics/trigger_tracker.h"

namespace sky {

namespace {
constexpr Vector2 kDefaultGravity{0.0f, -9.81f};
// Twice the solver's usual count, so that a body landing on another dynamic body of like mass (a
// climber on the other's head) has come to rest by the end of the step it lands in.
constexpr int kVelocityIterations = 16;
constexpr int kPositionIterations = 3;
}  // namespace

struct PhysicsWorld::Impl {
  b2World world{ToSolver(kDefaultGravity)};
  OneWayFilter oneWay;
  ContactTracker contacts;
  TriggerTracker triggers;
  // While physics writes bodies back to their objects, the resulting Moved calls are its own.
  bool writingBack = false;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  impl_->world.SetContactListener(&impl_->oneWay);
  // Sleeping bodies would ignore a platform moved away under them; scenes hold few bodies.
  impl_->world.SetAllowSleeping(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Objects that outlive the world keep their settings and velocity, and no dangling handle.
  for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) {
    SceneObject& object = *ObjectOf(*b);
    if (object.GetPart<Body>()) object.GetPart<Body>()->Detach();
    if (object.GetPart<Box>()) object.GetPart<Box>()->Detach();
  }
}

Vector2 PhysicsWorld::Gravity() const { return FromSolver(impl_->world.GetGravity()); }

void PhysicsWorld::SetGravity(Vector2 gravity) { impl_->world.SetGravity(ToSolver(gravity)); }

int PhysicsWorld::BodyCount() const { return impl_->world.GetBodyCount(); }

void PhysicsWorld::Add(SceneObject& object) {
  if ((!object.GetPart<Body>() && !object.GetPart<Box>()) || SolverBodyOf(object)) return;
  b2Body* body = CreateSolverBody(object);
  if (object.GetPart<Box>()) object.GetPart<Box>()->Attach(this, &object, body, !object.GetPart<Body>(), object.Scale());
  if (object.GetPart<Body>()) object.GetPart<Body>()->FitMass();
}

void PhysicsWorld::Remove(SceneObject& object) {
  b2Body* body = SolverBodyOf(object);
  if (!body) return;
  if (object.GetPart<Body>()) object.GetPart<Body>()->Detach();
  if (object.GetPart<Box>()) object.GetPart<Box>()->Detach();
  Discard(*body);
}

void PhysicsWorld::Moved(SceneObject& object) {
  if (impl_->writingBack) return;
  if (b2Body* body = SolverBodyOf(object)) Follow(object, *body);
}

void PhysicsWorld::Step(float dt, std::vector<PhysicsEvent>& events) {
  impl_->world.Step(dt, kVelocityIterations, kPositionIterations);
  impl_->contacts.SettleResting(impl_->world);
  WriteBack();
  impl_->contacts.Collect(impl_->world, events);
  impl_->triggers.Update(impl_->world, events);
}

b2Body* PhysicsWorld::SolverBodyOf(const SceneObject& object) const {
  if (object.GetPart<Body>() && object.GetPart<Body>()->handle_) return object.GetPart<Body>()->handle_;
  if (object.GetPart<Box>() && object.GetPart<Box>()->fixture_) return object.GetPart<Box>()->fixture_->GetBody();
  return nullptr;
}

b2Body* PhysicsWorld::CreateSolverBody(SceneObject& object) {
  b2BodyDef def;
  def.type = b2_staticBody;  // a box alone is a static collider; a Body part sets its own type
  def.position = ToSolver(object.Position());
  def.fixedRotation = true;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&object);
  b2Body* body = impl_->world.CreateBody(&def);
  if (object.GetPart<Body>()) object.GetPart<Body>()->Attach(this, body);
  return body;
}

void PhysicsWorld::Follow(SceneObject& object, b2Body& body) {
  if (object.GetPart<Box>() && object.GetPart<Box>()->builtScale_ != object.Scale()) object.GetPart<Box>()->Rebuild(object.Scale());
  const b2Vec2 position = ToSolver(object.Position());
  if (!(position == body.GetPosition())) body.SetTransform(position, body.GetAngle());
}

void PhysicsWorld::FollowSubtree(SceneObject& object) {
  if (!object.ActiveSelf()) return;  // nothing below an inactive object is in the world
  if (b2Body* body = SolverBodyOf(object)) Follow(object, *body);
  for (SceneObject* child : object.Children()) FollowSubtree(*child);
}

void PhysicsWorld::WriteBack() {
  impl_->writingBack = true;
  for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody) continue;
    SceneObject& object = *ObjectOf(*b);
    const Vector2 position = FromSolver(b->GetPosition());
    if (object.Position() == position) continue;
    object.SetPosition(position);
    // The engine's Moved calls for the subtree arrive now and are ignored; the children's
    // bodies follow here, so they do the same without an engine.
    for (SceneObject* child : object.Children()) FollowSubtree(*child);
  }
  impl_->writingBack = false;
}

void PhysicsWorld::Discard(b2Body& body) {
  const SceneObject* object = ObjectOf(body);
  impl_->contacts.Forget(object);
  impl_->triggers.Forget(object);
  impl_->world.DestroyBody(&body);
}

}  // namespace sky
