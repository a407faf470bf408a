#pragma once
#include <cstdint>

#include "platform/scene/component.h"

namespace sky {

// Builds the column of platforms of a climb on demand, one platform each call, 3 units above
// the last one, in the left (x = -1) or right (x = +1) lane, never four in a row in one lane.
class ScaffoldGenerator : public Component {
 public:
  static constexpr int32_t kStep = 3;  // vertical distance between platforms

  void Describe(Fields& f) override;

  // Places exactly one new platform, a copy of `scaffoldPrefab`, without a parent.
  void GenerateScaffold();

  int32_t Right() const { return right; }
  int32_t Left() const { return left; }
  int32_t ScaffoldPos() const { return scaffoldPos; }

 private:
  SceneObject* scaffoldPrefab = nullptr;
  int32_t right = 0;
  int32_t left = 0;
  int32_t scaffoldPos = 0;
};

}  // namespace sky
