#pragma once

#include "climb/ta_player_controller.h"

namespace sky {

// The Endless climber: the Time Attack climber with the Endless camera, an immediate finish
// (the Endless camera waits on its own), a camera settle after an enemy hit, and a capture by
// the big eagle that also resets the box offset and weakens the fall.
class ELPlayerController : public TAPlayerController {
 public:
  static constexpr float kCaughtGravity = -5.0f;

 protected:
  void LookUpCamera() override;
  void FinishRun() override;
  void AfterEnemyHit() override;
  void WhileCaught() override;
};

}  // namespace sky
