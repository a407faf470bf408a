/*
 * Finds both climbers' Endless controllers; rabbitObj and squirrelObj must already be set.
 */
#include "climb/el_button.h"

#include "climb/el_player_controller.h"

namespace sky {

void ELButton::LookUpClimbers() {
  rabbit = rabbitObj->GetComponent<ELPlayerController>();
  squirrel = squirrelObj->GetComponent<ELPlayerController>();
}

}  // namespace sky
