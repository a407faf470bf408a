#pragma once

#include <optional>
#include <vector>

#include "platform/scene/component.h"
#include "climb/platform_shelf.h"
#include "platform/guard/protected.h"

namespace sky {

class Sprite;
class TAButton;

// The view of a Time Attack climb (the tutorial climber uses it too). While the run lasts it
// follows the height of the climber's last landing at a fixed speed, slides the mountain
// backdrop down and fades in the night sky with height. When the run is over it drops to the
// bottom of the column and sweeps back up to the climber while the score counter counts the
// platforms passing; at the top it shows the result panel and has the best score stored.
//
// It is the base of the other climb cameras. Every number in which a mode differs is one
// field of the mode's Tuning row, which the class hands to the base's constructor; the steps
// read the row, so a variant adds its row and overrides only what it has more or less of
// (fields, night sprites, the time display).
class TACameraController : public Component {
 public:
  // One stage of the night sky: from a view height on, its sprite's opacity grows by 1 per span.
  struct NightStage {
    float startY;  // at or below this height nothing is written
    float span;
  };
  // What differs between the modes' cameras.
  struct Tuning {
    float mountainDivisor;  // the mountain slides 1 unit per this many units of view height
    NightStage night;       // Night_BackGround
    std::optional<NightStage> darkNight;  // a second, darker stage, where the mode has one
    float normalSweepSpeed;               // start and switch-back speed of the sweep
    float followOnDelay;  // run over -> drop to the bottom; the view keeps following meanwhile
    float counterDelay;   // drop -> score counter
    float sweepDelay;     // score counter -> sweep
  };
  static constexpr Tuning kTimeAttack{
      .mountainDivisor = 10.0f,
      .night = {.startY = 50.0f, .span = 60.0f},
      .darkNight = std::nullopt,
      .normalSweepSpeed = 12.0f,
      .followOnDelay = 0.0f,  // the climber has already waited its second
      .counterDelay = 0.3f,
      .sweepDelay = 0.5f,
  };

  // The same in every mode.
  static constexpr float kFollowSpeed = 12.0f;
  static constexpr float kViewOffset = 3.0f;    // the view stands at cameraPos + 3
  static constexpr float kTargetOffset = 2.0f;  // a landing at y aims the view at y + 2
  static constexpr float kEndOffset = 1.0f;     // the sweep ends at the climber's y + 1
  static constexpr float kSweepStart = 3.0f;    // the bottom of the column
  static constexpr float kFastSweepSpeed = 50.0f;
  static constexpr float kMountainStartY = 4.0f;
  static constexpr float kViewHalfHeight = 5.0f;  // the view is 10 units high

  TACameraController();

  void Describe(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  // Every landing: aim the view at the landing height + 2, halves to the even neighbour.
  void ChangeCameraPos(Vector2 position);
  // The run is over: start the finish. A run has one finish; a later call changes nothing.
  void MoveClearCamera(Vector2 position);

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
  // The platforms put away below the view, while the run goes on.
  const PlatformShelf& Shelf() const { return shelf_; }

 protected:
  explicit TACameraController(const Tuning& tuning);

  // The fields of this mode's camera, after the ones every climb camera has.
  virtual void DescribeModeFields(Fields& f);
  // Scene start: the run's button controller, then the night stages (Endless adds its dark one).
  virtual TAButton* LookUpButton();
  virtual void LookUpNightStages();
  // The finish hides the time display; Endless has none.
  virtual void HideTimeDisplay();
  // Single-player climbs put away the platforms far below the view; the battle's are shared.
  virtual bool ShelvesPlatforms() const { return true; }

  // A night sprite fading in by its stage; every stage is faded and reset alike.
  void AddNightStage(Sprite* sprite, float& alpha, NightStage stage);

  const Tuning& TuningRow() const { return tuning_; }

  // Per-frame steps, in the order Update() calls them.
  void SlideMountain();
  void FadeNight();
  void FollowUp();
  void FollowDown();
  void Sweep();
  void SwitchSpeed();
  void ShelvePlatforms();

  // The finish, in order.
  Sequence Camera(Vector2 position);
  void DropToSweepStart(Vector2 position);
  void ResetBackGround();
  void ShowScoreCounter();
  void StartSweep();
  void EndSweep();

  float ViewY() const;
  void PlaceView(float y);
  static void SetOpacity(Sprite* sprite, float alpha);

  SceneObject* Night_BackGround = nullptr;
  SceneObject* Mountain_BackGround = nullptr;
  SceneObject* scoreControllerObj = nullptr;
  SceneObject* timerTextObj = nullptr;
  SceneObject* taButtonObj = nullptr;
  SceneObject* TimeUpButton = nullptr;
  TAButton* taButton = nullptr;  // the run's button controller, also Endless's ELButton
  Sprite* night_color = nullptr;

  bool isReady = false;
  bool isFinished = false;
  bool isSkiped = false;
  float time = kSweepStart;
  ProtectedFloat playerPos = 0.0f;
  ProtectedFloat high = 3.0f;
  float cameraPos = 0.0f;
  float cameraSpeed;
  float alpha_night = 0.0f;
  float mountainPos = 0.0f;
  bool finishStarted = false;
  // A physics step has run with the view at the sweep's end, so the counter has met every
  // platform on the way before the result is shown.
  bool sweepCounted = false;

 private:
  struct NightSky {
    Sprite* sprite;
    float* alpha;
    NightStage stage;
  };

  Tuning tuning_;
  std::vector<NightSky> nights_;
  PlatformShelf shelf_;
};

}  // namespace sky
