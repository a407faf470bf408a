#pragma once
#include <cstdint>

#include "climb/eagle_march.h"
#include "climb/enemy_generator.h"
#include "platform/scene/component.h"

namespace sky {

// The eagles of an online battle, made by each device for itself and never seen by the other:
// a small eagle from a random side every `span` seconds, a big eagle eight seconds after each,
// with the interval shrinking with the generator's height; and the march, a flock sent across
// the view from x = 7 to x = -15 when a climber touches a big eagle, one march at a time.
class MUEnemyGenerator : public Component, public EagleMarch {
 public:
  static constexpr float kStartSpan = 3.0f;
  static constexpr float kBigDelay = EnemyGenerator::kBigDelay;
  // The big eagle's height bands, first match wins; above the last nothing changes.
  static constexpr EnemyGenerator::Band kBands[] = {
      {50.0f, 5.0f, 0}, {100.0f, 4.0f, 0}, {150.0f, 3.0f, 2}, {250.0f, 2.0f, 0}, {300.0f, 1.0f, 0}};
  static constexpr float kMarchStartX = 7.0f;
  static constexpr float kMarchEndX = -15.0f;
  static constexpr float kMarchSpeed = 2.0f;
  static constexpr float kMarchAbove = 3.0f;

  void Describe(Fields& f) override;
  void Update() override;

  // A climber touched a big eagle at `eagle`; ignored while a march runs.
  void MarchEagles(Vector2 eagle) override;

  float Span() const { return span; }
  float SpawnTime() const { return time; }
  bool IsOnce() const { return isOnce; }

 private:
  void CountTime();
  void March();
  void GenerateEagle();
  Sequence GenerateBigEagle(int32_t num);

  SceneObject* eagleObj = nullptr;
  SceneObject* bigEagleObj = nullptr;
  SceneObject* cloneRight = nullptr;
  SceneObject* cloneLeft = nullptr;
  SceneObject* eaglesObj = nullptr;
  Vector2 eaglesPos;
  float time = 0.0f;
  float span = kStartSpan;
  bool isOnce = false;
};

}  // namespace sky
