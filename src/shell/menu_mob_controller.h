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

  SceneObject* nightSkyObj = nullptr;
  SceneObject* darkNigtObj = nullptr;
  SceneObject* mountainsObj = nullptr;
  SceneObject* slugObj = nullptr;
  SceneObject* antObj = nullptr;
  SceneObject* squirrelObj = nullptr;
  SceneObject* opossumObj = nullptr;
  SceneObject* oldManObj = nullptr;
  SceneObject* womanObj = nullptr;
  SceneObject* hatManObj = nullptr;
  SceneObject* beardedManObj = nullptr;
  SceneObject* ghostObj = nullptr;
  SceneObject* hunterObj = nullptr;
  SceneObject* thingObj = nullptr;
  SceneObject* skeletonObj = nullptr;
  SceneObject* gatoObj = nullptr;
  SceneObject* eagleObj = nullptr;

  Sprite* nightSky = nullptr;
  Sprite* darkNight = nullptr;
  Sprite* mountains = nullptr;

  Vector2 slugPos, antPos, squirrelPos, opossumPos, oldManPos, womanPos, hatManPos,
      beardedManPos, ghostPos, hunterPos, thingPos, skeletonPos, gatoPos;
  Vector2 eaglePos;

  float nightSky_alpha = 0.0f;
  float darkNight_alpha = 0.0f;
  bool isNightSky = false;
  bool isDarkNigt = false;
  bool isSlug = false, isAnt = false, isSquirrel = false, isOpossum = false,
       isOldMan = false, isWoman = false, isHatMan = false, isBeardedMan = false,
       isGhost = false, isHunter = false, isThing = false, isSkeleton = false,
       isGato = false;
};

}  // namespace sky
