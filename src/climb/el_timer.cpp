#include "climb/el_timer.h"

#include "climb/el_player_controller.h"
#include "platform/ui/text.h"

namespace sky {

void ELTimer::DescribeModeFields(Fields& f) {
  f.ObjectWith<Text>("countDownText1Obj", countDown1Obj);
  f.ObjectWith<Text>("countDownText2Obj", countDown2Obj);
}

void ELTimer::LookUpParts() {
  LookUpCountDownTexts();
  LookUpClimbers<ELPlayerController>();
}

// Endless has no time limit and no time display.
void ELTimer::StartTimeLimit() {}

}  // namespace sky

