#pragma once
#include "platform/scene/scene_object.h"
#include "platform/base/vector2.h"

namespace sky {

// Two objects in contact or overlap, the one with the lower id first, so that lists of pairs
// sort into the same order on every run. The ids are kept so that comparing never reads the
// objects.
struct ObjectPair {
  int idA = 0;
  int idB = 0;
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
  Vector2 normal;  // from b towards a

  static ObjectPair Of(SceneObject& x, SceneObject& y, Vector2 normalFromYToX) {
    if (y.Id() < x.Id()) return {y.Id(), x.Id(), &y, &x, normalFromYToX * -1.0f};
    return {x.Id(), y.Id(), &x, &y, normalFromYToX};
  }
  bool Involves(const SceneObject* object) const { return a == object || b == object; }
  bool operator<(const ObjectPair& o) const {
    return idA != o.idA ? idA < o.idA : idB < o.idB;
  }
};

}  // namespace sky
