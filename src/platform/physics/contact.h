#pragma once
#include "platform/base/vector2.h"

namespace sky {

class SceneObject;

// A body touching another, as its component hears it after the physics step.
struct Contact {
  SceneObject* other = nullptr;
  // Points from the other body towards this one: (0, 1) when this body rests on top.
  Vector2 normal;
};

// What a physics step reports; the engine hands each to the components of both objects.
struct PhysicsEvent {
  enum class Kind { CollisionEnter, TriggerEnter, TriggerExit };
  Kind kind = Kind::CollisionEnter;
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
  Vector2 normal;  // for collisions: from b towards a
};

}  // namespace sky
