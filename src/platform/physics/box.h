#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

class b2Body;
class b2Fixture;

namespace sky {

class PhysicsWorld;
class SceneObject;

// The collision box of a scene object, axis aligned, centred at the object's position plus the
// offset; its size and offset scale with the object's world scale. An object with a box and no
// body is a static collider.
class Box : public Part {
 public:
  // The kind of the "box" of a scene file's objects.
  static const PartKind kKind;

  Box() = default;
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // Scene file part: {"size": [w, h], "offset": [x, y], "enabled": true, "trigger": false,
  // "oneWay": false, "friction": 0.4, "group": 0}. Throws LoadError naming `where` and the field.
  static std::unique_ptr<Box> Load(const nlohmann::json& part, const std::string& where);

  Vector2 Size() const { return size_; }
  void SetSize(Vector2 size);
  Vector2 Offset() const { return offset_; }
  void SetOffset(Vector2 offset);
  // A disabled box takes part in nothing. A trigger makes no collision and reports overlaps with
  // every enabled box. Either change ends current overlaps with an exit after the next step.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsTrigger() const { return trigger_; }
  void SetTrigger(bool trigger);
  // A one-way platform: bodies pass up through it and land on it from above.
  bool OneWay() const { return oneWay_; }
  float Friction() const { return friction_; }
  // Boxes of the same negative group never collide with each other (they still meet triggers);
  // 0 is no group.
  int Group() const { return group_; }

 private:
  friend class PhysicsWorld;
  // Builds the solver shape on `body` for the owner's world scale; ownsBody when the object has
  // no Body part and the world made a static body for the box alone.
  void Attach(PhysicsWorld* world, SceneObject* owner, b2Body* body, bool ownsBody, Vector2 scale);
  void Detach();
  void Rebuild(Vector2 scale);
  void ApplyFilter();

  Vector2 size_{1.0f, 1.0f};
  Vector2 offset_;
  bool enabled_ = true;
  bool trigger_ = false;
  bool oneWay_ = false;
  float friction_ = 0.4f;
  int group_ = 0;
  PhysicsWorld* world_ = nullptr;
  SceneObject* owner_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  bool ownsBody_ = false;
  Vector2 builtScale_{1.0f, 1.0f};  // the world scale the solver shape was built for
};

}  // namespace sky
