/*
 * Each frame the menu is asked whether a pick can be made; if so, the mean position of eagle and
 * riders is projected through the main camera to place the tap control.
 */
#include "shell/charactor_tap.h"

#include "platform/scene/engine.h"
#include "platform/gfx/camera.h"
#include "platform/ui/screen_rect.h"
#include "shell/menu_controller.h"
#include "shell/menu_parts.h"
#include "shell/names.h"

namespace sky {

void CharactorTap::Describe(Fields& f) {
  f.Object("tapObj", tapObj);
  f.Object("menuControllerObj", menuControllerObj);
}

void CharactorTap::Start() {
  if (menuControllerObj) menuController = menuControllerObj->GetComponent<MenuController>();
  cameraObj = FindWithTag(names::kMainCameraTag);
  // A tagged object without a Camera counts as none, so Update can use the part unchecked.
  if (cameraObj && !cameraObj->GetPart<Camera>()) cameraObj = nullptr;
}

void CharactorTap::Update() {
  const bool shown = menuController && menuController->CanPick() && tapObj && cameraObj;
  menu::Show(tapObj, shown);
  if (!shown) return;
  const Vector2 screen = GetEngine().Config().screen;
  tapObj->SetLocalPosition(
      CanvasOffset(FigureCentre(), cameraObj->Position(), cameraObj->GetPart<Camera>()->Height(), screen));
}

Vector2 CharactorTap::CanvasOffset(Vector2 world, Vector2 viewCentre, float viewHeight,
                                   Vector2 screen) {
  // With a 10-unit view on a 1000-pixel-high screen and a canvas scale of 2, one unit becomes 100
  // / 2 = 50 reference pixels.
  if (viewHeight <= 0) return {};
  const float pixelsPerUnit = screen.y / viewHeight;
  const float canvas = ScreenRect::CanvasScale(screen);
  return (world - viewCentre) * (pixelsPerUnit / canvas);
}

Vector2 CharactorTap::FigureCentre() const {
  const SceneObject& eagle = Object();
  Vector2 sum = eagle.Position();
  // Starts at one for the eagle itself, so the division holds without a rider.
  float count = 1.0f;
  for (const SceneObject* rider : eagle.Children()) {
    sum += rider->Position();
    count += 1.0f;
  }
  return sum * (1.0f / count);
}

}  // namespace sky
