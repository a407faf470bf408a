/*
 * Answers the first contact with one copy of this platform a step higher. With one draw per
 * platform, ChooseLane() never reaches its run limit here.
 */
#include "climb/scaffold.h"

#include "climb/lane_choice.h"
#include "platform/base/random.h"

namespace sky {

void Scaffold::OnCollisionEnter(const Contact&) { GenerateScaffold(); }

void Scaffold::GenerateScaffold() {
  if (once) return;
  const int draw = GetRandom().Range(0, 2);
  scaffoldPos = Object().Position();
  const int lane = ChooseLane(draw, right, left);
  Instantiate(Object(), {static_cast<float>(lane), scaffoldPos.y + kStep});
  once = true;
}

}  // namespace sky
