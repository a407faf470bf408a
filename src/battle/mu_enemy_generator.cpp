#include "battle/mu_enemy_generator.h"

#include "platform/core/random.h"
#include "platform/gfx/sprite.h"

namespace sky {

void MUEnemyGenerator::Describe(Fields& f) {
  f.Template("eagleObj", eagleObj);
  f.Template("bigEagleObj", bigEagleObj);
  f.Object("cloneRight", cloneRight);
  f.Object("cloneLeft", cloneLeft);
  f.Object("eaglesObj", eaglesObj);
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
  SceneObject& copy = Instantiate(*eagleObj, {});
  const bool fromLeft = side == kFromLeft;
  // The mirror flag is the direction the copy's flight reads at its first update.
  if (copy.sprite) copy.sprite->SetFlipX(fromLeft);
  copy.SetParent(fromLeft ? cloneLeft : cloneRight);
  copy.SetLocalPosition({0.0f, h / 5.0f});
  StartSequence(GenerateBigEagle(side));
}

Sequence MUEnemyGenerator::GenerateBigEagle(int32_t num) {
  co_await Wait(kBigDelay);
  int offset = GetRandom().Range(1, 10);
  const float y = Object().Position().y;
  for (const EnemyGenerator::Band& band : kBands) {
    if (y >= band.below) continue;
    span = band.span;
    offset += band.extraOffset;
    break;
  }
  const float placeY = y + static_cast<float>(offset);
  SceneObject& copy = Instantiate(*bigEagleObj, {});
  if (num == kFromLeft) {
    const Vector2 scale = copy.LocalScale();
    copy.SetLocalScale({-scale.x, scale.y});
    copy.SetPosition({kBigX, placeY});
  } else {
    copy.SetPosition({-kBigX, placeY});
  }
}

}  // namespace sky
