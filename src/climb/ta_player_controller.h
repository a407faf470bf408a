#pragma once

#include "platform/scene/component.h"
#include "platform/guard/protected.h"
#include "platform/input/input.h"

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
  static constexpr float kCaughtGravity = -5.0f;  // a carried climber, where capture loosens it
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
  // Ends the run and hands over to the camera, once: a later call (the time limit after an
  // enemy hit) changes nothing, so the run has one result.
  virtual void MoveCamera();
  // Capture by an enemy that carries the climber off.
  void CatchPlayer();

  bool IsGrounded() const { return isGrounded; }
  bool IsReady() const { return isReady; }
  bool IsPaused() const { return isPaused; }
  bool IsGameOver() const { return isGameOver; }
  bool TouchedMob() const { return touchedMob; }
  float PreLevel() const { return preLevel; }
  float Gravity() const { return gravity; }
  Vector2 StartPos() const { return startPos; }
  float SwipeLengthX() const { return swipeLength_x; }
  float SwipeLengthY() const { return swipeLength_y; }
  // Where the climber last stood (its start, or its last landing before any hit): the height
  // the run scores, also when it ends in the air or in an eagle's claws.
  Vector2 StandPos() const { return standPos; }

 protected:
  // Hooks for the variants. The fields of this kind of climber, after the ones every climber
  // has: here the platform generator and the pause controls, with the pause operation.
  virtual void DescribeModeFields(Fields& f);
  // Which camera: the Endless camera is a TACameraController too.
  virtual void LookUpCamera();
  // How MoveCamera hands the end of the run to the camera.
  virtual void FinishRun();
  // After the enemy hit's own steps.
  virtual void AfterEnemyHit() {}
  // Between making the body static and firing "Hurt" in CatchPlayer.
  virtual void WhileCaught() {}
  // Whether this copy reads gestures at all (a battle climber's remote copy does not).
  virtual bool HandlesGestures() const { return true; }
  // The last step of a jump or a drop-through that a gesture made.
  enum class Move { JumpRight, JumpLeft, JumpUp, Down };
  virtual void AfterMove(Move /*move*/) {}

  // Steps that several variants' hooks share.
  // The camera's finish at once, from where the climber last stood.
  void ClearCameraNow();
  // The first call of a run's end is true; every later one false.
  bool EndOnce();
  // The camera aims at where the climber is now: every landing, and after a hit where the
  // camera still follows. A battle climber aims only its own device's view.
  virtual void AimCamera();
  // A capture that also resets the box offset and lets the carried climber fall only slowly.
  void LoosenWhenCaught();

  // Scene start. The generator is looked up on its own: a climber without one (the tutorial's)
  // still needs the other parts.
  void LookUpParts();
  void LookUpScaffoldGenerator();
  void SetStartLevel();

  // Gesture handling, in the order Update() calls them. UseGestures is what a measured gesture
  // does (the tutorial accepts only the one it teaches); false stops the frame's remaining
  // work, AfterGestures (the tutorial's tap hint and fade), which runs once a frame.
  void RecordPress(Vector2 pointer);
  bool AcceptsGestures() const;
  void MeasureRelease(Vector2 pointer);
  virtual bool UseGestures();
  virtual void AfterGestures() {}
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

  TACameraController* cameraController = nullptr;  // found by LookUpCamera()

  SceneObject* cameraControllerObj = nullptr;
  SceneObject* seControllerObj = nullptr;
  SceneObject* scaffoldObj = nullptr;
  SceneObject* pauseButtonObj = nullptr;
  SceneObject* pauseScreenObj = nullptr;

  SEController* seController = nullptr;
  Animator* animator = nullptr;
  Body* rb = nullptr;
  ScaffoldGenerator* scaffoldGenerator = nullptr;
  Box* boxCollider = nullptr;
  Sprite* sprite = nullptr;

  Vector2 startPos;
  float swipeLength_x = 0.0f;
  float swipeLength_y = 0.0f;
  ProtectedFloat preLevel = 0.0f;
  float jumpForce = kJumpForce;
  float gravity = kGravity;
  bool isGrounded = true;
  ProtectedBool isReady = false;
  bool isPaused = false;
  ProtectedBool isGameOver = false;
  ProtectedBool touchedMob = false;
  Vector2 standPos;
  bool runEnded = false;
  bool releasing = false;  // the rules run for a release now (the straight jump needs one)
};

}  // namespace sky
