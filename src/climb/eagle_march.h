#pragma once
#include "platform/base/vector2.h"

namespace sky {

// What a climber's touch on a big eagle sets off in a scene that answers it: the battle's
// eagle generator sends a flock across the view. The climb knows the answer only through this;
// the scene's generator object carries a component that implements it.
class EagleMarch {
 public:
  // A climber touched a big eagle at `eagle`.
  virtual void MarchEagles(Vector2 eagle) = 0;

 protected:
  ~EagleMarch() = default;
};

}  // namespace sky
