#pragma once
#include "platform/core/component.h"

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

  bool IsSlug() const { return isSlug_; }
  bool IsAnt() const { return isAnt_; }
  bool IsSquirrel() const { return isSquirrel_; }
  bool IsOpossum() const { return isOpossum_; }
  bool IsDragon() const { return isDragon_; }
  bool IsStar() const { return isStar_; }
  float DragonAlpha() const { return dragon_alpha_; }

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

  SceneObject* cameraObj_ = nullptr;
  SceneObject* slugObj_ = nullptr;
  SceneObject* antObj_ = nullptr;
  SceneObject* squirrelObj_ = nullptr;
  SceneObject* opossumObj_ = nullptr;
  SceneObject* eagleObj_ = nullptr;
  SceneObject* bigEagleObj_ = nullptr;
  SceneObject* dragonObj_ = nullptr;
  SceneObject* starObj_ = nullptr;
  Sprite* dragonColor_ = nullptr;
  Vector2 slugPos_;
  Vector2 antPos_;
  Vector2 squirrelPos_;
  Vector2 opossumPos_;
  Vector2 eaglePos_;
  Vector2 bigEaglePos_;
  Vector2 starPos_;
  Vector2 dragonPos_;
  Vector2 dragonScale_;
  float dragon_alpha_ = 0.0f;
  bool isSlug_ = false;
  bool isAnt_ = false;
  bool isSquirrel_ = false;
  bool isOpossum_ = false;
  bool isDragon_ = false;
  bool isStar_ = false;
};

}  // namespace sky
