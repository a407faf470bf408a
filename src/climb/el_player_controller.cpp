#include "climb/el_player_controller.h"

#include "climb/el_camera_controller.h"
#include "platform/physics/box.h"

namespace sky {

void ELPlayerController::LookUpCamera() {
  cameraController = cameraControllerObj->GetComponent<ELCameraController>();
}

// The Endless camera keeps following for its own two seconds, so the finish starts at once.
void ELPlayerController::FinishRun() { cameraController->MoveClearCamera(Position()); }

// The camera settles on the height of the hit while it still follows.
void ELPlayerController::AfterEnemyHit() { cameraController->ChangeCameraPos(Position()); }

void ELPlayerController::WhileCaught() {
  boxCollider->SetOffset({0.0f, 0.0f});
  gravity = kCaughtGravity;
}

}  // namespace sky
