#include "climb/enemy_generator.h"

#include "platform/base/random.h"
#include "platform/gfx/sprite.h"

namespace sky {

void EnemyGenerator::Describe(Fields& f) {
  f.Template("eagleObj", eagleObj, Fields::Need::Required);
  f.Template("bigEagleObj", bigEagleObj, Fields::Need::Required);
  f.Template("dragonObj", dragonObj, Fields::Need::Required);
  f.Template("bigDragonObj", bigDragonObj, Fields::Need::Required);
  f.Object("cloneRight", cloneRight);
  f.Object("cloneLeft", cloneLeft);
}

void EnemyGenerator::Update() { CountTime(); }

void EnemyGenerator::CountTime() {
  time += DeltaTime();
  if (time <= span) return;
  time = 0.0f;
  if (dragonNum != 0) GenerateEagle();
  else GenerateDragon();
}

void EnemyGenerator::GenerateEagle() { StartSequence(GenerateBigEagle(PlaceSmall(*eagleObj))); }

void EnemyGenerator::GenerateDragon() {
  StartSequence(GenerateBigDragon(PlaceSmall(*dragonObj)));
}

int32_t EnemyGenerator::PlaceSmall(const SceneObject& templ) {
  const int32_t side = GetRandom().Range(1, 3);
  const float h = static_cast<float>(GetRandom().Range(-5, 5));
  dragonNum = GetRandom().Range(0, 11);
  PutSmall(Instantiate(templ, {}), side, h, cloneLeft, cloneRight);
  return side;
}

Sequence EnemyGenerator::GenerateBigEagle(int32_t num) {
  return GenerateBig(bigEagleObj, kEagleBands, num);
}

Sequence EnemyGenerator::GenerateBigDragon(int32_t num) {
  return GenerateBig(bigDragonObj, kDragonBands, num);
}

Sequence EnemyGenerator::GenerateBig(const SceneObject* templ, std::span<const Band> bands,
                                     int32_t num) {
  co_await Wait(kBigDelay);
  int offset = GetRandom().Range(1, 10);
  const float y = Object().Position().y;
  if (const Band* band = BandAt(bands, y)) {
    span = band->span;
    offset += band->extraOffset;
  }
  PutBig(Instantiate(*templ, {}), num, y + static_cast<float>(offset));
}

const EnemyGenerator::Band* EnemyGenerator::BandAt(std::span<const Band> bands, float y) {
  for (const Band& band : bands)
    if (y < band.below) return &band;
  return nullptr;
}

void EnemyGenerator::PutSmall(SceneObject& copy, int32_t side, float h, SceneObject* cloneLeft,
                              SceneObject* cloneRight) {
  const bool fromLeft = side == kFromLeft;
  // The mirror flag is the direction the copy's flight reads at its first update.
  if (copy.sprite) copy.sprite->SetFlipX(fromLeft);
  copy.SetParent(fromLeft ? cloneLeft : cloneRight);
  copy.SetLocalPosition({0.0f, h / 5.0f});
}

void EnemyGenerator::PutBig(SceneObject& copy, int32_t num, float y) {
  if (num == kFromRight) {
    copy.SetPosition({-kBigX, y});
    return;
  }
  // The small one left on the right: back from there, mirrored, flying towards -x.
  const Vector2 scale = copy.LocalScale();
  copy.SetLocalScale({-scale.x, scale.y});
  copy.SetPosition({kBigX, y});
}

}  // namespace sky
