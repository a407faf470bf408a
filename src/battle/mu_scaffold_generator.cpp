/*
 * Turns a landing height into one networked platform, with a cooldown that Update counts down and
 * GenerateScaffold restarts.
 */
#include "battle/mu_scaffold_generator.h"

#include "battle/network_spawner.h"
#include "climb/lane_choice.h"
#include "platform/base/math_util.h"
#include "platform/base/random.h"
#include "shell/names.h"

namespace sky {

void MUScaffoldGenerator::Update() {
  if (isReady) return;
  time += DeltaTime();
  if (time > kCoolDown) isReady = true;
}

void MUScaffoldGenerator::GenerateScaffold(float height) {
  if (!isReady) return;
  isReady = false;
  time = 0.0f;
  const int lane = ChooseLane(GetRandom().Range(0, 2), right, left);
  // A landing at 3.4 gives 3 + 2 = 5, and one at 2.5 gives 2 + 2 = 4. The result is a whole
  // number, as NetworkBounds::IsPlatformPlace demands of a platform's y.
  scaffoldPos = RoundHalfEven(height) + kAbove;
  SceneObject* network = Find(names::kNetworkName);
  auto* spawner = network ? network->GetComponent<NetworkSpawner>() : nullptr;
  if (spawner) spawner->Create(kScaffold, {static_cast<float>(lane), scaffoldPos});
}

}  // namespace sky
