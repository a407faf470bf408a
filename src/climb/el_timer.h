#pragma once

#include "climb/ta_timer.h"

namespace sky {

// The start of an Endless climb: the Time Attack countdown with the Endless climbers and
// without a time limit.
class ELTimer : public TATimer {
 protected:
  // The countdown texts, under the Endless scene's names.
  void DescribeModeFields(Fields& f) override;
  void LookUpParts() override;
  void StartTimeLimit() override;
};

}  // namespace sky
