#include "climb/el_timer.h"

#include "climb/el_player_controller.h"
#include "platform/ui/text.h"

namespace sky {

void ELTimer::DescribeModeFields(Fields& f) {
  f.Object("countDownText1Obj", countDown1Obj, Fields::Need::Required);
  f.PartOf<Text>("countDownText1Obj", countDown1Obj, "text");
  f.Object("countDownText2Obj", countDown2Obj, Fields::Need::Required);
  f.PartOf<Text>("countDownText2Obj", countDown2Obj, "text");
}

void ELTimer::LookUpParts() {
  LookUpCountDownTexts();
  LookUpClimbers<ELPlayerController>();
}

// Endless has no time limit and no time display.
void ELTimer::StartTimeLimit() {}

}  // namespace sky

