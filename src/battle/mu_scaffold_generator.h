#pragma once
#include <cstdint>

#include "platform/scene/component.h"

namespace sky {

// Places the shared platforms of an online battle as network objects "Scaffold", seen on both
// devices: two units above the landing height (nearest whole number, halves to even), in the
// lane the single-player rule chooses (never four in a row per device), and at most one per
// 0.2 seconds on this device; a request within that time is dropped.
class MUScaffoldGenerator : public Component {
 public:
  static constexpr float kAbove = 2.0f;
  static constexpr float kCoolDown = 0.2f;
  static constexpr const char* kScaffold = "Scaffold";

  void Update() override;

  void GenerateScaffold(float height);

  int32_t Right() const { return right; }
  int32_t Left() const { return left; }
  float ScaffoldPos() const { return scaffoldPos; }
  bool IsReady() const { return isReady; }

 private:
  int32_t right = 0;
  int32_t left = 0;
  float scaffoldPos = 0.0f;
  float time = 0.0f;
  bool isReady = true;
};

}  // namespace sky
