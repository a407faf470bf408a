#include "climb/scaffold.h"

#include "climb/lane_choice.h"
#include "platform/core/random.h"

namespace sky {

void Scaffold::OnCollisionEnter(const Contact&) { GenerateScaffold(); }

void Scaffold::GenerateScaffold() {
  if (once_) return;
  const int draw = GetRandom().Range(0, 2);
  scaffoldPos_ = Object().Position();
  const int lane = ChooseLane(draw, right_, left_);
  Instantiate(Object(), {static_cast<float>(lane), scaffoldPos_.y + kStep});
  once_ = true;
}

}  // namespace sky
