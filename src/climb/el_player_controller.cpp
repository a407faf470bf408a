/*
 * Gives the inherited climber code the Endless camera to work with.
 */
#include "climb/el_player_controller.h"

#include "climb/el_camera_controller.h"

namespace sky {

void ELPlayerController::LookUpCamera() {
  cameraController = cameraControllerObj->GetComponent<ELCameraController>();
}

}  // namespace sky
