#pragma once

#include "climb/ta_button.h"

namespace sky {

// The buttons of an Endless climb: the Time Attack buttons talking to the Endless climber.
// The Endless camera sets the run-over mark itself rather than through GameOver.
class ELButton : public TAButton {
 protected:
  void LookUpClimbers() override;

 private:
  friend class ELCameraController;
};

}  // namespace sky
