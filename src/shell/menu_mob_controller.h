#pragma once
#include <array>
#include <cstddef>

#include "platform/scene/component.h"
#include "platform/base/vector2.h"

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
  // The walking figures in the order they move each frame.
  enum Figure : std::size_t {
    kSlug, kAnt, kSquirrel, kOpossum, kOldMan, kWoman, kHatMan, kBeardedMan, kGhost, kHunter,
    kThing, kSkeleton, kGato, kFigureCount
  };
  // One walking figure: while `walking` and its x is above `endX`, it walks at `speed`.
  struct Walker {
    SceneObject* obj = nullptr;
    Vector2 pos;
    bool walking = false;
    float speed = 0.0f;
    float endX = 0.0f;
  };
  // The scene field each figure is bound by, with its speed and end.
  struct WalkerRow {
    const char* field;
    float speed;
    float endX;
  };
  static constexpr std::array<WalkerRow, kFigureCount> kWalkers{{
      {"slugObj", kSlowSpeed, kEndX},
      {"antObj", kSlowSpeed, kEndX},
      {"squirrelObj", kFastSpeed, kEndX},
      {"opossumObj", kSlowSpeed, kEndX},
      {"oldManObj", kSlowSpeed, kEndX},
      {"womanObj", kSlowSpeed, kEndX},
      {"hatManObj", kSlowSpeed, kEndX},
      {"beardedManObj", kSlowSpeed, kEndX},
      {"ghostObj", kFastSpeed, kEndX},
      {"hunterObj", kFastSpeed, kEndX},
      {"thingObj", kSlowSpeed, kEndX},
      {"skeletonObj", kSlowSpeed, kSkeletonEndX},
      {"gatoObj", kGatoSpeed, kEndX},
  }};

  static std::array<Walker, kFigureCount> MakeWalkers();
  Sequence ControllMob();

  // Per-frame steps, in order.
  void NightSky();
  void DarkNight();
  void Eagle();
  void Walk(Walker& walker);

  void SetWalking(Figure figure, bool walking) { walkers[figure].walking = walking; }
  void Fire(Figure figure, const char* trigger);
  static Sprite* SpriteOf(SceneObject* obj);
  static void SetOpacity(Sprite* sprite, float alpha);
  // The layer's own sprite and those of the objects it holds.
  static void SetLayerOpacity(SceneObject* layer, Sprite* sprite, float alpha);

  SceneObject* nightSkyObj = nullptr;
  SceneObject* darkNigtObj = nullptr;
  SceneObject* mountainsObj = nullptr;
  SceneObject* eagleObj = nullptr;
  std::array<Walker, kFigureCount> walkers = MakeWalkers();

  Sprite* nightSky = nullptr;
  Sprite* darkNight = nullptr;
  Sprite* mountains = nullptr;

  Vector2 eaglePos;

  float nightSky_alpha = 0.0f;
  float darkNight_alpha = 0.0f;
  bool isNightSky = false;
  bool isDarkNigt = false;
};

}  // namespace sky
