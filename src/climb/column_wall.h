#pragma once

#include "platform/scene/component.h"

namespace sky {

// A side wall of the climb's column. It stands from its foot, below the ground, to well above
// the view, and grows as the view climbs: after a drop the climber may land far below the view,
// which follows only at its own speed, and a side jump from there must meet a wall as well.
// It sits on an unscaled object with a box; the box's authored bottom edge is the foot.
class ColumnWall : public Component {
 public:
  // The wall's top stays at least this far above the view's top edge, world units; the margin
  // also covers a climber at the top of a jump above the view.
  static constexpr float kHeadroom = 20.0f;
  // How far past that it grows at a time, so that its box is rebuilt only now and then.
  static constexpr float kStretch = 200.0f;

  void Start() override;
  void Update() override;

  float Top() const { return top_; }

 private:
  float ViewTop() const;
  void GrowTo(float top);

  const SceneObject* view_ = nullptr;
  float foot_ = 0.0f;
  float top_ = 0.0f;
};

}  // namespace sky
