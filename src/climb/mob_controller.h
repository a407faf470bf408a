#pragma once
#include "platform/scene/component.h"

namespace sky {

class Sprite;

// The Time Attack scenery's figures on a fixed timeline: a slug, an ant, a squirrel and an
// opossum walk along the ground each in its own 16-second window; an eagle glides across the
// sky and, once it is through and the view is above height 20, a big eagle follows; from 16 s
// a dragon slowly fades in, drifts and grows; from 25 s a shooting star falls. Nothing here looks
// at the climber, and nothing is random.
class MobController : public Component {
 public:
  static constexpr float kGroundEnd = -4.5f;
  static constexpr float kEagleEnd = -4.0f;
  static constexpr float kBigEagleEnd = 5.0f;
  static constexpr float kBigEagleMinView = 20.0f;
  static constexpr float kDragonEnd = -6.0f;
  static constexpr float kDragonFadeTime = 20.0f;
  static constexpr float kDragonGrowTime = 2.5f;  // seconds per unit of scale
  static constexpr float kDragonMaxScale = 7.0f;
  static constexpr float kStarEnd = 7.0f;
  static constexpr Vector2 kSlugSpeed{-0.5f, 0.0f};
  static constexpr Vector2 kEagleSpeed{-0.5f, 0.0f};
  static constexpr Vector2 kBigEagleSpeed{1.0f, 0.0f};
  static constexpr Vector2 kAntSpeed{-0.5f, 0.0f};
  static constexpr Vector2 kSquirrelSpeed{-1.0f, 0.0f};
  static constexpr Vector2 kOpossumSpeed{-0.5f, 0.0f};
  static constexpr Vector2 kDragonSpeed{-0.4f, 0.0f};
  static constexpr Vector2 kStarSpeed{1.0f, -0.5f};

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  bool IsSlug() const { return isSlug; }
  bool IsAnt() const { return isAnt; }
  bool IsSquirrel() const { return isSquirrel; }
  bool IsOpossum() const { return isOpossum; }
  bool IsDragon() const { return isDragon; }
  bool IsStar() const { return isStar; }
  float DragonAlpha() const { return dragon_alpha; }

 private:
  void RecordStart();
  Sequence ControllMob();

  // The per-frame movers, in the order Update() calls them.
  void MoveSlug();
  void MoveEagle();
  void MoveAnt();
  void MoveSquirrel();
  void MoveOpossum();
  void MoveDragon();
  void MoveStar();

  SceneObject* cameraObj = nullptr;
  SceneObject* slugObj = nullptr;
  SceneObject* antObj = nullptr;
  SceneObject* squirrelObj = nullptr;
  SceneObject* opossumObj = nullptr;
  SceneObject* eagleObj = nullptr;
  SceneObject* bigEagleObj = nullptr;
  SceneObject* dragonObj = nullptr;
  SceneObject* starObj = nullptr;
  Sprite* dragonColor = nullptr;
  Vector2 slugPos;
  Vector2 antPos;
  Vector2 squirrelPos;
  Vector2 opossumPos;
  Vector2 eaglePos;
  Vector2 bigEaglePos;
  Vector2 starPos;
  Vector2 dragonPos;
  Vector2 dragonScale;
  float dragon_alpha = 0.0f;
  bool isSlug = false;
  bool isAnt = false;
  bool isSquirrel = false;
  bool isOpossum = false;
  bool isDragon = false;
  bool isStar = false;
};

}  // namespace sky
