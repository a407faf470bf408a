#pragma once

#include <string>

#include "climb/ta_player_controller.h"

namespace sky {

class Image;

// The tutorial climber: the Time Attack climber that takes input at once and accepts only the
// gesture being taught — swipe right, swipe left, tap, swipe down, in that order. Any other
// gesture stops the frame's remaining work. Each lesson shows its finger hint and the next
// platform; the final swipe down starts a fade to black, after which the tutorial is marked
// done and the mode chosen in the menu opens. No countdown, no pause, no platform generator.
class TutorialPlayer : public TAPlayerController {
 public:
  static constexpr float kFingerInterval = 0.5f;  // seconds between the tap hint's pictures
  // The upper platforms' tag: leaving one restores a solid box after a drop-through, and
  // touching one does not count as touching the first platform ("Scaffold").
  static constexpr const char* kScaffold1Tag = "Scaffold1";

  TutorialPlayer();

  void Start() override;
  void OnCollisionEnter(const Contact& contact) override;
  void OnTriggerExit(SceneObject& other) override;

  void CanReady() override;
  void MoveCamera() override;

  bool IsFadeOut() const { return isFadeOut; }
  float Alpha() const { return alpha; }

 protected:
  void DescribeModeFields(Fields& f) override;
  // The camera settles on the height of the hit.
  void AfterEnemyHit() override { AimCamera(); }
  void WhileCaught() override { LoosenWhenCaught(); }
  // The lessons at each release and once a frame; then, once a frame, the tap hint and the
  // closing fade.
  bool UseGestures() override;
  void AfterGestures() override;

 private:
  // The steps of UseGestures(), in order. TeachGestures() is false when a gesture other than
  // the one being taught stopped the frame.
  bool TeachGestures();
  void TeachDropThrough();
  void TeachJumpRight();
  void TeachJumpLeft();
  void TeachJumpUp();
  void BlinkFinger();
  void FadeOut();
  void FinishTutorial();

  static void Show(SceneObject* obj, bool shown);

  SceneObject* scaffold1Obj = nullptr;
  SceneObject* scaffold2Obj = nullptr;
  SceneObject* fingerRightObj = nullptr;
  SceneObject* fingerLeftObj = nullptr;
  SceneObject* finger1Obj = nullptr;
  SceneObject* finger2Obj = nullptr;
  SceneObject* fingerDownObj = nullptr;
  SceneObject* fadeOutObj = nullptr;

  bool canRight = true;
  bool canLeft = false;
  bool canUp = false;
  bool canDown = false;
  bool canFinger = false;
  bool isFinger1 = true;
  bool isFinger2 = false;
  float time = 0.0f;
  bool isFadeOut = false;
  Image* fadeOut_Color = nullptr;
  float alpha = 0.0f;
  std::string name;
};

}  // namespace sky
