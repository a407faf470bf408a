#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

class b2Body;

namespace sky {

class PhysicsWorld;
class SceneObject;

enum class BodyType { Dynamic, Static, Kinematic };

// The physics body of a scene object. Settings live here while the object is inactive; while it
// is active in the hierarchy the world holds a matching solver body.
class Body : public Part {
 public:
  // The kind of the "body" of a scene file's objects.
  static const PartKind kKind;

  Body() = default;
  ~Body();
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  // Scene file part: {"type": "dynamic"|"static"|"kinematic", "mass": 1, "gravityScale": 1,
  // "velocity": [x, y], "fixedRotation": true}. Throws LoadError naming `where` and the field.
  static std::unique_ptr<Body> Load(const nlohmann::json& part, const std::string& where);

  BodyType Type() const { return type_; }
  void SetType(BodyType type);
  float Mass() const { return mass_; }
  void SetMass(float mass);
  float GravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  // After a step in which the body rests on top of another, its vertical speed is exactly that
  // body's (0 on static ground). A static body reads 0.
  Vector2 Velocity() const;
  void SetVelocity(Vector2 velocity);
  // A continuous force applied in the coming physics step (call it from FixedUpdate()).
  void AddForce(Vector2 force);

 private:
  friend class PhysicsWorld;
  friend class Box;
  // The world's solver body for this one, from Add to Remove.
  void Attach(PhysicsWorld* world, b2Body* handle);
  void Detach();
  // Sets the solver's mass to exactly Mass(), whatever the boxes' sizes.
  void FitMass();

  BodyType type_ = BodyType::Dynamic;
  float mass_ = 1.0f;
  float gravityScale_ = 1.0f;
  bool fixedRotation_ = true;
  Vector2 velocity_;  // kept while inactive
  PhysicsWorld* world_ = nullptr;
  b2Body* handle_ = nullptr;
};

}  // namespace sky
