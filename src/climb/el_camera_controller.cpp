/*
 * Supplies the Endless side of the shared camera controller: its mode, extra scene fields, button
 * type and two further night stages.
 */
#include "climb/el_camera_controller.h"

#include "climb/el_button.h"
#include "platform/gfx/sprite.h"

namespace sky {

ELCameraController::ELCameraController() : TACameraController(kEndless) {}

void ELCameraController::DescribeModeFields(Fields& f) {
  f.ObjectWith<Sprite>("darkNight_BackGround", darkNight_BackGround);
  f.ObjectWith<Sprite>("moon_BackGround", moon_BackGround);
  f.Object("elButtonObj", elButtonObj, Fields::Need::Required);
}

TAButton* ELCameraController::LookUpButton() { return elButtonObj->GetComponent<ELButton>(); }

void ELCameraController::LookUpNightStages() {
  // The base lookup runs first, so dark night and then moon follow any stages it adds.
  TACameraController::LookUpNightStages();
  darkNight_color = darkNight_BackGround->GetPart<Sprite>();
  // Dereferenced without a check, so the tuning row in use must have a darkNight entry.
  AddNightStage(darkNight_color, alpha_darkNight, *TuningRow().darkNight);
  moon_color = moon_BackGround->GetPart<Sprite>();
  AddNightStage(moon_color, alpha_moon, kMoon);
}

}  // namespace sky
