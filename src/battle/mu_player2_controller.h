#pragma once

#include "battle/mu_camera_controller.h"
#include "battle/mu_player_controller.h"

namespace sky {

// "Player2", made by the other device, whose owned copy places the first platform.
class MUPlayer2Controller : public MUPlayerController {
 public:
  static constexpr Side kSide{.number = 2,
                              .calls = {"JumpRihgt2", "JumpLeft2", "JumpUp2", "Down2"},
                              .landCall = "Land2",
                              .finishCall = "Finish2",
                              .asksFirstPlatform = true,
                              .report = &MUCameraController::GetPlayer2Pos};
  MUPlayer2Controller() : MUPlayerController(kSide) {}
};

}  // namespace sky
