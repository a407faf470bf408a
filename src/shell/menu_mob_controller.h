#pragma once

#include "platform/core/component.h"
#include "platform/core/vector2.h"

namespace sky {

class Sprite;

// The menu's backdrop: a parade of thirteen figures walks in from the right on a fixed
// timetable, an eagle glides across, and over about two minutes the sky turns to night and
// then to dark night. It starts over with every load of the menu; nothing is random or stored.
class MenuMobController : public Component {
 public:
  static constexpr float kEndX = -4.5f;
  static constexpr float kSkeletonEndX = -6.5f;  // the skeleton walks two units further
  static constexpr float kSlowSpeed = -0.5f;
  static constexpr float kFastSpeed = -1.0f;
  static constexpr float kGatoSpeed = -1.2f;
  static constexpr float kEagleEndX = -4.0f;
  static constexpr float kEagleSlowness = 3.0f;  // the eagle moves a third of a unit per second
  static constexpr float kFadeSeconds = 20.0f;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

 private:
  Sequence ControllMob();

  // Per-frame steps, in order.
  void NightSky();
  void DarkNight();
  void Eagle();
  void Walk(SceneObject* obj, Vector2& pos, bool walking, float speed, float endX);

  void TakePosition(SceneObject* obj, Vector2& pos);
  void Fire(SceneObject* obj, const char* trigger);
  static Sprite* SpriteOf(SceneObject* obj);
  static void SetOpacity(Sprite* sprite, float alpha);

  SceneObject* nightSkyObj_ = nullptr;
  SceneObject* darkNigtObj_ = nullptr;
  SceneObject* mountainsObj_ = nullptr;
  SceneObject* slugObj_ = nullptr;
  SceneObject* antObj_ = nullptr;
  SceneObject* squirrelObj_ = nullptr;
  SceneObject* opossumObj_ = nullptr;
  SceneObject* oldManObj_ = nullptr;
  SceneObject* womanObj_ = nullptr;
  SceneObject* hatManObj_ = nullptr;
  SceneObject* beardedManObj_ = nullptr;
  SceneObject* ghostObj_ = nullptr;
  SceneObject* hunterObj_ = nullptr;
  SceneObject* thingObj_ = nullptr;
  SceneObject* skeletonObj_ = nullptr;
  SceneObject* gatoObj_ = nullptr;
  SceneObject* eagleObj_ = nullptr;

  Sprite* nightSky_ = nullptr;
  Sprite* darkNight_ = nullptr;
  Sprite* mountains_ = nullptr;

  Vector2 slugPos_, antPos_, squirrelPos_, opossumPos_, oldManPos_, womanPos_, hatManPos_,
      beardedManPos_, ghostPos_, hunterPos_, thingPos_, skeletonPos_, gatoPos_;
  Vector2 eaglePos_;

  float nightSky_alpha_ = 0.0f;
  float darkNight_alpha_ = 0.0f;
  bool isNightSky_ = false;
  bool isDarkNigt_ = false;
  bool isSlug_ = false, isAnt_ = false, isSquirrel_ = false, isOpossum_ = false,
       isOldMan_ = false, isWoman_ = false, isHatMan_ = false, isBeardedMan_ = false,
       isGhost_ = false, isHunter_ = false, isThing_ = false, isSkeleton_ = false,
       isGato_ = false;
};

}  // namespace sky
