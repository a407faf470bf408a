#pragma once
#include <cstddef>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

class Engine;
class SceneObject;

// Puts away the platforms of a climb that lie far below the view, and brings them back when
// the view comes down to them or the finish sweeps the column to count them. A platform put
// away is freed and remembered by its place and tag alone (the lowest one stays, deactivated,
// as the model the others are made again from), so a long climb holds no body, no sprite and
// almost no memory for the column below it, and a frame costs what it costs low down.
class PlatformShelf {
 public:
  // How far below the view's lower edge a platform is put away, and above which one comes back
  // (far enough that a climber falling with the view never reaches a platform still away).
  static constexpr float kPutAwayBelow = 15.0f;
  static constexpr float kBringBackBelow = 10.0f;
  // The view moves this far before the platforms are looked at again.
  static constexpr float kRecheckEvery = 3.0f;

  // The view's lower edge is at `viewBottom`.
  void Follow(Engine& engine, float viewBottom);
  void BringBackAll(Engine& engine);
  // Where the platforms put away stood, lowest first.
  std::vector<Vector2> AwayPlaces() const;

 private:
  struct Place {
    Vector2 position;
    bool scored;  // the sensor had re-tagged it
  };
  void PutAway(Engine& engine, float below);
  void BringBack(Engine& engine, float above);

  SceneObject* model_ = nullptr;  // the first platform put away, kept inactive
  std::vector<Place> away_;       // the others, lowest first
  float checkedAt_ = -1e30f;
};

}  // namespace sky
