#pragma once

#include "platform/core/component.h"

namespace sky {

class Sprite;
class TAButton;

// The view of a Time Attack climb (the tutorial climber uses it too). While the run lasts it
// follows the height of the climber's last landing at a fixed speed, slides the mountain
// backdrop down and fades in the night sky with height. When the run is over it drops to the
// bottom of the column and sweeps back up to the climber while the score counter counts the
// platforms passing; at the top it shows the result panel and has the best score stored.
// It is the base of the Endless camera: the points where Endless differs are virtual, and the
// per-frame work is small steps called in a fixed order.
class TACameraController : public Component {
 public:
  static constexpr float kMountainDivisor = 10.0f;
  static constexpr float kNormalSweepSpeed = 12.0f;
  static constexpr float kFollowSpeed = 12.0f;
  static constexpr float kViewOffset = 3.0f;    // the view stands at cameraPos + 3
  static constexpr float kTargetOffset = 2.0f;  // a landing at y aims the view at y + 2
  static constexpr float kEndOffset = 1.0f;     // the sweep ends at the climber's y + 1
  static constexpr float kSweepStart = 3.0f;    // the bottom of the column
  static constexpr float kFastSweepSpeed = 50.0f;
  static constexpr float kMountainStartY = 4.0f;
  static constexpr float kNightStartY = 50.0f;
  static constexpr float kNightSpan = 60.0f;
  static constexpr float kCounterDelay = 0.3f;  // finish start -> score counter
  static constexpr float kSweepDelay = 0.5f;    // score counter -> sweep

  TACameraController();

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  // Every landing: aim the view at the landing height + 2, halves to the even neighbour.
  void ChangeCameraPos(Vector2 position);
  // The run is over: start the finish. Unguarded on purpose: a second call (Time Attack, a hit
  // followed by the time limit) runs the finish again with the new end height.
  virtual void MoveClearCamera(Vector2 position);

  bool IsReady() const { return isReady; }
  bool IsFinished() const { return isFinished; }
  bool IsSkiped() const { return isSkiped; }
  float SweepHeight() const { return time; }
  float PlayerPos() const { return playerPos; }
  float High() const { return high; }
  float CameraPos() const { return cameraPos; }
  float CameraSpeed() const { return cameraSpeed; }
  float AlphaNight() const { return alpha_night; }
  float MountainPos() const { return mountainPos; }

 protected:
  // What the Endless camera tunes differently.
  struct Tuning {
    float mountainDivisor;
    float normalSweepSpeed;
  };
  explicit TACameraController(Tuning tuning);

  // Scene start: the button controller and the night sprite(s).
  virtual void LookUpParts();
  // Per-frame step 2: one night stage here, two in Endless.
  virtual void FadeNight();
  virtual void ResetBackGround();

  // Per-frame steps, in the order Update() calls them.
  void SlideMountain();
  void FollowUp();
  void FollowDown();
  void Sweep();
  void SwitchSpeed();

  // Pieces of the finish that both modes run.
  void DropToSweepStart(Vector2 position);
  void ShowScoreCounter();
  void StartSweep();
  void EndSweep();

  float ViewY() const;
  void PlaceView(float y);
  static void MakeTransparent(Sprite* sprite);
  static void SetOpacity(Sprite* sprite, float alpha);

  SceneObject* Night_BackGround = nullptr;
  SceneObject* Mountain_BackGround = nullptr;
  SceneObject* scoreControllerObj = nullptr;
  SceneObject* timerTextObj = nullptr;
  SceneObject* taButtonObj = nullptr;
  SceneObject* TimeUpButton = nullptr;
  TAButton* taButton = nullptr;
  Sprite* night_color = nullptr;

  bool isReady = false;
  bool isFinished = false;
  bool isSkiped = false;
  float time = kSweepStart;
  float playerPos = 0.0f;
  float high = 3.0f;
  float cameraPos = 0.0f;
  float cameraSpeed;
  float alpha_night = 0.0f;
  float mountainPos = 0.0f;

 private:
  Sequence Camera();

  Tuning tuning_;
};

}  // namespace sky
