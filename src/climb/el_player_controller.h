#pragma once

#include "climb/ta_player_controller.h"

namespace sky {

// The Endless climber: the Time Attack climber with the Endless camera, an immediate finish
// (the Endless camera waits on its own), a camera settle after an enemy hit, and a capture by
// the big eagle that also resets the box offset and weakens the fall.
class ELPlayerController : public TAPlayerController {
 protected:
  void LookUpCamera() override;
  // The Endless camera keeps following for its own two seconds, so the finish starts at once.
  void FinishRun() override { ClearCameraNow(); }
  // The camera settles on the height of the hit while it still follows.
  void AfterEnemyHit() override { AimCamera(); }
  void WhileCaught() override { LoosenWhenCaught(); }
};

}  // namespace sky
