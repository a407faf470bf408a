#include "climb/el_button.h"

#include "climb/el_player_controller.h"

namespace sky {

void ELButton::LookUpClimbers() {
  rabbit_ = rabbitObj_->GetComponent<ELPlayerController>();
  squirrel_ = squirrelObj_->GetComponent<ELPlayerController>();
}

}  // namespace sky
