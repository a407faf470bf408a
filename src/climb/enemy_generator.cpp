/*
 * Runs a spawn clock that places a small enemy and at once starts a sequence that later sends a
 * big one back the other way. The side drawn for the small enemy is handed to that sequence, and
 * the big enemy's height band feeds a new interval back to the clock. The 8-second wait is longer
 * than the interval, so several sequences can be pending together. Two lists of recent flights,
 * one for each size, steer newcomers away from occupied heights.
 */
#include "climb/enemy_generator.h"

#include <algorithm>
#include <cmath>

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

// `time` starts equal to `span`, so the first frame that adds any time spawns an eagle. What runs
// over the interval is dropped, not carried on.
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
  int32_t drawn = GetRandom().Range(-5, 5);
  // This decides the next spawn, since the caller has already picked the current template: 0 out
  // of 0 to 10 means a dragon.
  dragonNum = GetRandom().Range(0, 11);
  // The ten heights, from the drawn one upwards and round; all taken at once keeps the drawn one.
  for (int32_t tries = 0; tries < 10 && Taken(smallFlights_, kSmallCrossing, side, static_cast<float>(drawn), Time());
       ++tries)
    drawn = drawn == 4 ? -5 : drawn + 1;
  const float h = static_cast<float>(drawn);
  Note(smallFlights_, kSmallCrossing, {side, h, Time()});
  PutSmall(Instantiate(templ, {}), side, h, cloneLeft, cloneRight);
  return side;
}

bool EnemyGenerator::Taken(const std::vector<Flight>& flights, const Crossing& crossing, int32_t side,
                           float height, double now) {
  // A small flight placed 3 seconds ago at the same height blocks a newcomer from the other side
  // (3 < 7.0) but not one from its own side (3 > 1.4).
  for (const Flight& f : flights) {
    if (std::fabs(f.height - height) >= crossing.apart) continue;
    if (now - f.time < (f.side == side ? crossing.ahead : crossing.headOn)) return true;
  }
  return false;
}

void EnemyGenerator::Note(std::vector<Flight>& flights, const Crossing& crossing, Flight flight) {
  const double longest = std::max(crossing.headOn, crossing.ahead);
  // Flights this old fail both time tests in Taken(), so dropping them changes no answer and keeps
  // the list short.
  std::erase_if(flights, [&](const Flight& f) { return flight.time - f.time >= longest; });
  flights.push_back(flight);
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
  // Read after the wait, so the height is the generator's current one. At y = 100 an eagle gets an
  // offset of 3 to 11 and the interval becomes 2.5; from 300 up no band matches and the last
  // interval stays.
  const float y = Object().Position().y;
  if (const Band* band = BandAt(bands, y)) {
    span = band->span;
    offset += band->extraOffset;
  }
  // Upwards only: a big enemy never comes lower than drawn, where a standing climber is.
  for (int tries = 0; tries < 10 && Taken(bigFlights_, kBigCrossing, num, y + static_cast<float>(offset), Time());
       ++tries)
    ++offset;
  Note(bigFlights_, kBigCrossing, {num, y + static_cast<float>(offset), Time()});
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
  if (copy.GetPart<Sprite>()) copy.GetPart<Sprite>()->SetFlipX(fromLeft);
  copy.SetParent(fromLeft ? cloneLeft : cloneRight);
  // Draws of -5 to 4 end up 1.0 below to 0.8 above the anchor.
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
