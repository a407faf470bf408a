/*
 * Adds one platform to the column per call, with the height and run counters kept between calls.
 */
#include "climb/scaffold_generator.h"

#include "climb/lane_choice.h"
#include "platform/base/random.h"

namespace sky {

void ScaffoldGenerator::Describe(Fields& f) {
  f.Template("scaffoldPrefab", scaffoldPrefab, Fields::Need::Required);
  f.Operation("GenerateScaffold", [this] { GenerateScaffold(); });
}

void ScaffoldGenerator::GenerateScaffold() {
  const int draw = GetRandom().Range(0, 2);
  // Raised before placing, so the first platform stands at y = 3.
  scaffoldPos += kStep;
  const int lane = ChooseLane(draw, right, left);
  Instantiate(*scaffoldPrefab, {static_cast<float>(lane), static_cast<float>(scaffoldPos)});
}

}  // namespace sky
