/*
 * Keeps a body's settings and mirrors them onto a Box2D body while one is attached. Setters store
 * the value and pass it on only when handle_ is set; Attach() copies the stored settings over, and
 * Detach() brings the velocity back. Mass goes through FitMass(), which depends on the fixtures
 * present. The handle is borrowed from the world.
 */
#include "platform/physics/body.h"

#include <cmath>

#include <box2d/box2d.h>

#include "platform/base/json_reader.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/solver_data.h"

namespace sky {

const PartKind Body::kKind{{.key = "body", .order = 20, .read = &PartKind::ReadByLoad<Body>}};

namespace {
b2BodyType SolverType(BodyType type) {
  switch (type) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: break;
  }
  return b2_dynamicBody;
}
}  // namespace

Body::~Body() {
  if (handle_) world_->Discard(*handle_);
}

std::unique_ptr<Body> Body::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", body");
  r.OnlyKeys({"type", "mass", "gravityScale", "velocity", "fixedRotation"});
  auto body = std::make_unique<Body>();
  constexpr BodyType kTypes[] = {BodyType::Dynamic, BodyType::Static, BodyType::Kinematic};
  // The two lists pair by position: "static" gives index 1, BodyType::Static.
  body->type_ = kTypes[r.Choice("type", {"dynamic", "static", "kinematic"}, 0)];
  body->mass_ = r.Float("mass", body->mass_);
  // Written as a negation so that NaN fails too.
  if (!(body->mass_ > 0.0f) || !std::isfinite(body->mass_))
    r.Fail("mass", "expected a positive number");
  body->gravityScale_ = r.Float("gravityScale", body->gravityScale_);
  if (!std::isfinite(body->gravityScale_)) r.Fail("gravityScale", "expected a number");
  body->velocity_ = r.Vec2("velocity", body->velocity_);
  if (!std::isfinite(body->velocity_.x) || !std::isfinite(body->velocity_.y))
    r.Fail("velocity", "expected [x, y]");
  body->fixedRotation_ = r.Bool("fixedRotation", body->fixedRotation_);
  return body;
}

void Body::SetType(BodyType type) {
  type_ = type;
  if (!handle_) return;
  handle_->SetType(SolverType(type));
  // Box2D recomputes the mass from the fixtures' densities when the type changes, so the exact
  // figure is set again.
  FitMass();
}

void Body::SetMass(float mass) {
  mass_ = mass;
  FitMass();
}

void Body::SetGravityScale(float scale) {
  gravityScale_ = scale;
  if (handle_) handle_->SetGravityScale(scale);
}

Vector2 Body::Velocity() const {
  return handle_ ? FromSolver(handle_->GetLinearVelocity()) : velocity_;
}

void Body::SetVelocity(Vector2 velocity) {
  velocity_ = velocity;
  if (handle_) handle_->SetLinearVelocity(ToSolver(velocity));
}

void Body::AddForce(Vector2 force) {
  // Without a solver body the force is dropped, not stored; `true` wakes a sleeping body.
  if (handle_) handle_->ApplyForceToCenter(ToSolver(force), true);
}

void Body::Attach(PhysicsWorld* world, b2Body* handle) {
  world_ = world;
  handle_ = handle;
  // The type comes first, since a static solver body ignores SetLinearVelocity(). Mass is not set
  // here: FitMass() needs the fixtures in place.
  handle_->SetType(SolverType(type_));
  handle_->SetGravityScale(gravityScale_);
  handle_->SetFixedRotation(fixedRotation_);
  handle_->SetLinearVelocity(ToSolver(velocity_));
}

void Body::Detach() {
  if (!handle_) return;
  velocity_ = FromSolver(handle_->GetLinearVelocity());
  handle_ = nullptr;
  world_ = nullptr;
}

void Body::FitMass() {
  if (!handle_ || handle_->GetType() != b2_dynamicBody) return;
  // Density spreads the mass over the boxes (it places the centre); the exact figure is then set
  // directly, since mass from density * area can be an ulp off.
  float area = 0.0f;
  for (b2Fixture* f = handle_->GetFixtureList(); f; f = f->GetNext()) {
    // At density 1 a shape's mass equals its area. Boxes of area 1 and 2 with mass 6 get density
    // 2, so they weigh 2 and 4.
    b2MassData unit;
    f->GetShape()->ComputeMass(&unit, 1.0f);
    area += unit.mass;
  }
  if (area > 0.0f) {
    for (b2Fixture* f = handle_->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(mass_ / area);
    handle_->ResetMassData();
  }
  b2MassData data;
  handle_->GetMassData(&data);
  // Inertia is scaled along with the mass; a solver mass of 0 gives 0 instead of a division by
  // zero.
  data.I *= data.mass > 0.0f ? mass_ / data.mass : 0.0f;
  data.mass = mass_;
  handle_->SetMassData(&data);
}

}  // namespace sky
