#pragma once

#include "climb/ta_button.h"

namespace sky {

// The buttons of an Endless climb: the Time Attack buttons talking to the Endless climber.
class ELButton : public TAButton {
 protected:
  void LookUpClimbers() override;
};

}  // namespace sky
