#pragma once

#include "platform/core/component.h"

namespace sky {

class Animator;
class Body;
class Box;
class Sprite;
class SEController;
class ScaffoldGenerator;
class TACameraController;

// The Time Attack climber: turns one-finger gestures into jumps and drop-throughs, lands on
// platforms, asks for the next platform on a record landing, tells the camera where to look,
// reacts to enemies and ends the run. It is the base the other climbers are told against: the
// per-frame steps are small operations in a fixed order, and the points where a variant differs
// are virtual hooks.
class TAPlayerController : public Component {
 public:
  static constexpr float kJumpForce = 32.0f;
  static constexpr float kGravity = -110.0f;
  static constexpr float kSideSpeed = 5.3f;
  static constexpr float kSwipeX = 40.0f;    // pixels; strictly beyond makes a side jump
  static constexpr float kSwipeDown = -90.0f;  // pixels; strictly below makes a drop-through
  static constexpr float kDropMinY = 2.0f;   // no drop-through at or below this height
  static constexpr float kHitGravity = -20.0f;
  static constexpr Vector2 kHitHop{0.0f, 13.0f};
  static constexpr float kFinishDelay = 1.0f;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Contact& contact) override;
  void OnTriggerEnter(SceneObject& other) override;
  void OnTriggerExit(SceneObject& other) override;

  // Called by the countdown when it has counted down. Virtual, like MoveCamera, for a climber
  // without pause controls (the tutorial's).
  virtual void CanReady();
  // Pause and resume both: toggles the climber between playing and paused.
  void PauseGame();
  // Ends the run and hands over to the camera. Deliberately unguarded: a second call (the time
  // limit after an enemy hit) runs the end steps again.
  virtual void MoveCamera();
  // Capture by an enemy that carries the climber off.
  void CatchPlayer();

  bool IsGrounded() const { return isGrounded_; }
  bool IsReady() const { return isReady_; }
  bool IsPaused() const { return isPaused_; }
  bool IsGameOver() const { return isGameOver_; }
  bool TouchedMob() const { return touchedMob_; }
  float PreLevel() const { return preLevel_; }
  float Gravity() const { return gravity_; }
  Vector2 StartPos() const { return startPos_; }
  float SwipeLengthX() const { return swipeLength_x_; }
  float SwipeLengthY() const { return swipeLength_y_; }

 protected:
  // Hooks for the variants. Which camera: the Endless camera is a TACameraController too.
  virtual void LookUpCamera();
  // Step 3 of MoveCamera: how the camera's finish is started.
  virtual void FinishRun();
  // After the enemy hit's own steps.
  virtual void AfterEnemyHit() {}
  // Between making the body static and firing "Hurt" in CatchPlayer.
  virtual void WhileCaught() {}

  // Scene start. The generator is looked up on its own: a climber without one (the tutorial's)
  // still needs the other parts.
  void LookUpParts();
  void LookUpScaffoldGenerator();
  void SetStartLevel();

  // Gesture handling, in the order Update() calls them.
  void RecordPress();
  bool AcceptsGestures() const;
  void MeasureRelease();
  bool WantsDropThrough() const;
  void DropThrough();
  bool WantsJumpRight() const;
  void JumpRight();
  bool WantsJumpLeft() const;
  void JumpLeft();
  bool WantsJumpUp() const;
  void JumpUp();
  // The jump steps around the sprite flip: LiftOff before it, EndJump after it.
  void LiftOff(float speedX);
  void EndJump();

  // Landing.
  bool IsLanding() const;
  void Land();
  void RaiseRecord();

  // Drop-through ends on leaving a platform body.
  void MakeSolid();

  // Enemy hit and capture.
  void TakeHit();
  void StopRun();
  void HidePauseControls();

  Sequence Pause();
  Sequence FinishGame();

  Vector2 Position() const;

  TACameraController* cameraController_ = nullptr;  // found by LookUpCamera()

  SceneObject* cameraControllerObj_ = nullptr;
  SceneObject* seControllerObj_ = nullptr;
  SceneObject* scaffoldObj_ = nullptr;
  SceneObject* pauseButtonObj_ = nullptr;
  SceneObject* pauseScreenObj_ = nullptr;

  SEController* seController_ = nullptr;
  Animator* animator_ = nullptr;
  Body* rb_ = nullptr;
  ScaffoldGenerator* scaffoldGenerator_ = nullptr;
  Box* boxCollider_ = nullptr;
  Sprite* sprite_ = nullptr;

  Vector2 startPos_;
  float swipeLength_x_ = 0.0f;
  float swipeLength_y_ = 0.0f;
  float preLevel_ = 0.0f;
  float jumpForce_ = kJumpForce;
  float gravity_ = kGravity;
  bool isGrounded_ = true;
  bool isReady_ = false;
  bool isPaused_ = false;
  bool isGameOver_ = false;
  bool touchedMob_ = false;
};

}  // namespace sky
