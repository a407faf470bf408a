/*
 * Spawns this device's eagles and moves the flock across the view. Update drives two independent
 * parts each frame: the spawn clock, whose small eagle starts a delayed big one, and the march,
 * which stands still until MarchEagles sets isOnce. The big eagle's sequence writes back the span
 * that the clock counts against.
 */
#include "battle/mu_enemy_generator.h"

#include "platform/base/random.h"

namespace sky {

void MUEnemyGenerator::Describe(Fields& f) {
  f.Template("eagleObj", eagleObj, Fields::Need::Required);
  f.Template("bigEagleObj", bigEagleObj, Fields::Need::Required);
  f.Object("cloneRight", cloneRight);
  f.Object("cloneLeft", cloneLeft);
  f.Object("eaglesObj", eaglesObj, Fields::Need::Required);
}

void MUEnemyGenerator::Update() {
  CountTime();
  March();
}

void MUEnemyGenerator::CountTime() {
  time += DeltaTime();
  if (time <= span) return;
  time = 0.0f;
  GenerateEagle();
}

void MUEnemyGenerator::March() {
  if (!isOnce) return;
  if (eaglesObj->Position().x > kMarchEndX) {
    eaglesPos.x -= kMarchSpeed * DeltaTime();
    eaglesObj->SetPosition({eaglesPos.x, eaglesPos.y + kMarchAbove});
    return;
  }
  eaglesPos.x = kMarchStartX;
  eaglesObj->SetActive(false);
  // Parks the flock at the start again: the next march tests this x first, and a flock left at -15
  // would end it in its first frame.
  eaglesObj->SetPosition({kMarchStartX, eaglesPos.y});
  isOnce = false;
}

void MUEnemyGenerator::MarchEagles(Vector2 eagle) {
  if (isOnce) return;
  isOnce = true;
  eaglesObj->SetActive(true);
  eaglesPos = {kMarchStartX, eagle.y};
}

void MUEnemyGenerator::GenerateEagle() {
  const int32_t side = GetRandom().Range(1, 3);
  const float h = static_cast<float>(GetRandom().Range(-5, 5));
  EnemyGenerator::PutSmall(Instantiate(*eagleObj, {}), side, h, cloneLeft, cloneRight);
  StartSequence(GenerateBigEagle(side));
}

Sequence MUEnemyGenerator::GenerateBigEagle(int32_t num) {
  co_await Wait(kBigDelay);
  int offset = GetRandom().Range(1, 10);
  // The height is read after the wait, not when the small eagle came. At y = 120 the third band
  // applies: span becomes 3, and a drawn offset of 4 becomes 6, so PutBig gets 126.
  const float y = Object().Position().y;
  if (const EnemyGenerator::Band* band = EnemyGenerator::BandAt(kBands, y)) {
    span = band->span;
    offset += band->extraOffset;
  }
  EnemyGenerator::PutBig(Instantiate(*bigEagleObj, {}), num, y + static_cast<float>(offset));
}

}  // namespace sky
