#pragma once
#include "platform/scene/scene_object.h"
#include "platform/base/vector2.h"

namespace sky {

// Which of the object's positions a straight-line mover writes.
enum class MoveSpace { World, Local };

// One frame of a straight-line move shared by the enemies and the backdrop figures: while the
// stored position `pos` is short of `endX` (strictly below it when moving right, strictly above
// it when moving left), it advances by velocity * dt and is written to the object. Returns
// false, leaving everything as it is, once the end has been reached.
inline bool StepAlong(SceneObject& object, Vector2& pos, Vector2 velocity, float endX,
                      MoveSpace space, float dt) {
  const bool shortOfEnd = velocity.x > 0.0f ? pos.x < endX : pos.x > endX;
  if (!shortOfEnd) return false;
  pos += velocity * dt;
  if (space == MoveSpace::World) object.SetPosition(pos);
  else object.SetLocalPosition(pos);
  return true;
}

}  // namespace sky
