#pragma once
#include "platform/scene/component.h"

namespace sky {

// A small eagle (or small dragon): flies straight across the view from its anchor at one unit
// per second, towards +x when its sprite is mirrored and towards -x otherwise, and is
// deactivated 9 units from where it started. Its height relative to the anchor never changes.
class EagleController : public Component {
 public:
  static constexpr float kSpeed = 1.0f;
  static constexpr float kLimit = 9.0f;

  void Start() override;
  void Update() override;

  bool Flip() const { return flip; }
  Vector2 EaglePos() const { return eaglePos; }

 private:
  void MoveEagle();

  bool flip = false;
  Vector2 eaglePos;
};

}  // namespace sky
