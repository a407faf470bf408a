#pragma once
#include <cstdint>

#include "platform/scene/component.h"

namespace sky {

// A platform that places its own successor, 3 units above itself in a random lane, the first
// time any body touches it. Every copy starts with fresh counters, so each link of a chain of
// such platforms is an even draw.
class Scaffold : public Component {
 public:
  static constexpr float kStep = 3.0f;

  void OnCollisionEnter(const Contact& contact) override;

  // Only the first call has an effect.
  void GenerateScaffold();

  int32_t Right() const { return right; }
  int32_t Left() const { return left; }
  bool Once() const { return once; }

 private:
  int32_t right = 0;
  int32_t left = 0;
  Vector2 scaffoldPos;
  bool once = false;
};

}  // namespace sky
