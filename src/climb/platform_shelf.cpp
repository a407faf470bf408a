/*
 * Trades platforms far below the view for small records and turns the records back into platforms
 * when the view returns. `away_` stays sorted from low to high, so both directions work at its
 * end. The model must outlive the records, because each returning platform is copied from it.
 */
#include "climb/platform_shelf.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "shell/names.h"

namespace sky {

// With the view's edge at 100, platforms below 85 go away and those at 90 or above return. The gap
// of 5 keeps a platform from being freed and remade at every small move.
void PlatformShelf::Follow(Engine& engine, float viewBottom) {
  if (std::fabs(viewBottom - checkedAt_) < kRecheckEvery) return;
  checkedAt_ = viewBottom;
  BringBack(engine, viewBottom - kBringBackBelow);
  PutAway(engine, viewBottom - kPutAwayBelow);
}

// The model is reactivated last, after all copies are made, and then forgotten, so the next
// PutAway() picks a new one.
void PlatformShelf::BringBackAll(Engine& engine) {
  BringBack(engine, -1e30f);
  if (model_) model_->SetActive(true);
  model_ = nullptr;
  checkedAt_ = -1e30f;
}

std::vector<Vector2> PlatformShelf::AwayPlaces() const {
  std::vector<Vector2> places;
  if (model_) places.push_back(model_->Position());
  for (const Place& p : away_) places.push_back(p.position);
  return places;
}

// Platforms carry one of two tags: the sensor re-tags those the climber has passed.
void PlatformShelf::PutAway(Engine& engine, float below) {
  std::vector<SceneObject*> low;
  for (const char* tag : {names::kScaffoldTag, names::kScoreTag})
    for (SceneObject* platform : engine.FindAllWithTag(tag))
      if (!platform->IsTemplate() && platform->Parent() == nullptr && platform->Position().y < below)
        low.push_back(platform);
  // Sorting makes the lowest platform the model and lets the others be appended in the order
  // `away_` needs.
  std::sort(low.begin(), low.end(),
            [](const SceneObject* a, const SceneObject* b) { return a->Position().y < b->Position().y; });
  for (SceneObject* platform : low) {
    if (!model_) {
      model_ = platform;
      model_->SetActive(false);
      continue;
    }
    away_.push_back({platform->Position(), platform->CompareTag(names::kScoreTag)});
    engine.Destroy(*platform);
  }
}

// The highest come back first; each is made again from the model as it was.
void PlatformShelf::BringBack(Engine& engine, float above) {
  while (!away_.empty() && away_.back().position.y >= above) {
    const Place place = away_.back();
    away_.pop_back();
    SceneObject& platform = engine.Instantiate(*model_, place.position);
    platform.SetTag(place.scored ? names::kScoreTag : names::kScaffoldTag);
    platform.SetActive(true);
  }
}

}  // namespace sky
