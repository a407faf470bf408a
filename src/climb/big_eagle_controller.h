#pragma once
#include <cstdint>

#include "platform/scene/component.h"

namespace sky {

// A big eagle (or big dragon, tagged "Dragon") crossing the view sideways at 1.5 units per
// second, towards +x unless its x scale is negative. A climber that flies into it is grabbed:
// held one unit above it (two under a dragon), carried 30 units up and held there, which ends
// the run through the climber's CatchPlayer. A climber carrying the carrot loses the carrot
// instead: the big eagle takes it up and away and is gone at whichever limit comes first.
// In the battle scene it grabs nothing: a climber's touch turns it around at kMultiSpeed and
// starts the march that the scene's eagle generator answers (EagleMarch: the battle's).
class BigEagleController : public Component {
 public:
  static constexpr float kSpeed = 1.5f;
  static constexpr float kLimit = 6.0f;
  static constexpr float kRiseSpeed = 3.5f;
  static constexpr float kRise = 30.0f;
  static constexpr int32_t kEagleLength = 1;
  static constexpr int32_t kDragonLength = 2;
  static constexpr float kCarrotHeight = 0.3f;
  static constexpr float kDragonCarrotScale = 1.5f;
  static constexpr float kMultiSpeed = 4.0f;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(SceneObject& other) override;

  bool CatchedPlayer() const { return catchedPlayer; }
  bool CatchedCarrot() const { return catchedCarrot; }
  float LimitHigh() const { return limitHigh; }
  int32_t Length() const { return length; }
  Vector2 BigEaglePos() const { return bigEaglePos; }
  SceneObject* CarrotObj() const { return carrotObj; }
  bool IsMulti() const { return isMulti; }
  float Speed() const { return speed; }

 private:
  void MoveEagle();
  void Escape();
  void CatchCarrot();
  // The rise that follows either grab, from the big eagle's world position.
  void StartRise();
  void GrabPlayer(SceneObject& player);
  void GrabCarrot(const SceneObject& player);
  bool IsDragon() const;
  void TurnAway();

  SceneObject* carrotObj = nullptr;
  Vector2 bigEaglePos;
  float limitHigh = 0.0f;
  bool catchedPlayer = false;
  int32_t length = kEagleLength;
  bool hasCarrot = false;
  bool catchedCarrot = false;
  float speed = kSpeed;
  bool isMulti = false;
};

}  // namespace sky
