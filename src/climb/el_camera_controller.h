#pragma once

#include "climb/ta_camera_controller.h"

namespace sky {

class ELButton;

// The view of an Endless climb: the Time Attack camera with a slower mountain slide, a second,
// darker night stage, a sweep of 14 units per second, no time display, and a finish that keeps
// following for two seconds before it drops to the bottom of the column.
class ELCameraController : public TACameraController {
 public:
  static constexpr float kMountainDivisor = 25.0f;
  static constexpr float kNormalSweepSpeed = 14.0f;
  static constexpr float kNightStartY = 210.0f;
  static constexpr float kNightSpan = 70.0f;
  static constexpr float kDarkNightStartY = 360.0f;
  static constexpr float kDarkNightSpan = 60.0f;
  static constexpr float kFollowOnDelay = 2.0f;  // run over -> drop to the bottom
  static constexpr float kCounterDelay = 0.5f;
  static constexpr float kSweepDelay = 0.5f;

  ELCameraController();

  void Describe(Fields& f) override;
  void MoveClearCamera(Vector2 position) override;

  float AlphaDarkNight() const { return alpha_darkNight; }

 protected:
  void LookUpParts() override;
  void FadeNight() override;
  void ResetBackGround() override;

 private:
  Sequence Camera(Vector2 position);

  SceneObject* darkNight_BackGround = nullptr;
  SceneObject* elButtonObj = nullptr;
  ELButton* elButton = nullptr;
  Sprite* darkNight_color = nullptr;
  float alpha_darkNight = 0.0f;
};

}  // namespace sky
