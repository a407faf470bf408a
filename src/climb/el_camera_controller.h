#pragma once

#include "climb/ta_camera_controller.h"

namespace sky {

// The view of an Endless climb: the Time Attack camera with the Endless row (a slower mountain
// slide, later night stages, a sweep of 14 units per second, a finish that keeps following for
// two seconds first), a second, darker night sprite with the moon as a sprite of its own, and
// no time display.
class ELCameraController : public TACameraController {
 public:
  static constexpr Tuning kEndless{
      .mountainDivisor = 25.0f,
      .night = {.startY = 210.0f, .span = 70.0f},
      .darkNight = NightStage{.startY = 360.0f, .span = 60.0f},
      .normalSweepSpeed = 14.0f,
      .followOnDelay = 2.0f,
      .counterDelay = 0.5f,
      .sweepDelay = 0.5f,
  };

  // The moon comes in only once the dark night is fully in, over a short climb against the dark
  // sky: faded in with the skies, it would show as a translucent ghost over a lighter one.
  static constexpr NightStage kMoon{.startY = 420.0f, .span = 10.0f};
  static_assert(kMoon.startY >= kEndless.darkNight->startY + kEndless.darkNight->span);

  ELCameraController();

  float AlphaDarkNight() const { return alpha_darkNight; }
  float AlphaMoon() const { return alpha_moon; }

 protected:
  void DescribeModeFields(Fields& f) override;
  TAButton* LookUpButton() override;
  void LookUpNightStages() override;
  void HideTimeDisplay() override {}

 private:
  SceneObject* darkNight_BackGround = nullptr;
  SceneObject* moon_BackGround = nullptr;
  SceneObject* elButtonObj = nullptr;
  Sprite* darkNight_color = nullptr;
  Sprite* moon_color = nullptr;
  float alpha_darkNight = 0.0f;
  float alpha_moon = 0.0f;
};

}  // namespace sky
