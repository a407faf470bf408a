/*
 * Fixes the call names and the camera report that make a battle climber player 1; the behaviour
 * itself is all in MUPlayerController.
 */
#pragma once

#include "battle/mu_camera_controller.h"
#include "battle/mu_player_controller.h"

namespace sky {

// "Player1", made by the room's master device.
class MUPlayer1Controller : public MUPlayerController {
 public:
  // AfterMove sends calls[move] and ReceiveCall turns the matching index back into a Move, so both
  // the order and the exact spelling must agree on the two devices.
  static constexpr Side kSide{.number = 1,
                              .calls = {"JumpRihgt1", "JumpLeft1", "JumpUp1", "Down1"},
                              .landCall = "Land1",
                              .finishCall = "Finish1",
                              .asksFirstPlatform = false,
                              .report = &MUCameraController::GetPlayer1Pos};
  MUPlayer1Controller() : MUPlayerController(kSide) {}
};

}  // namespace sky
