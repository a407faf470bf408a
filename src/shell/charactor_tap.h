#pragma once

#include "platform/scene/component.h"
#include "platform/base/vector2.h"

namespace sky {

class MenuController;

// Makes an eagle of the character selection, with the character it carries, the tap target
// for that character: while a pick can be made, the control `tapObj` (a screen-space button
// bound to the pick) is shown and kept over the eagle and its rider wherever they fly, so a
// character can be picked from the moment it appears. Otherwise the control is hidden and
// takes no taps from what lies behind it.
class CharactorTap : public Component {
 public:
  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  // Where a world point shows on the canvas: the offset from the screen's centre in reference
  // pixels, for a view `viewHeight` units tall centred on `viewCentre`.
  static Vector2 CanvasOffset(Vector2 world, Vector2 viewCentre, float viewHeight, Vector2 screen);
  // The middle of the eagle and what it carries.
  Vector2 FigureCentre() const;

  SceneObject* tapObj = nullptr;
  SceneObject* menuControllerObj = nullptr;
  MenuController* menuController = nullptr;
  SceneObject* cameraObj = nullptr;
};

}  // namespace sky
