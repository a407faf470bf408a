#include "platform/physics/trigger_tracker.h"

#include <algorithm>

#include "platform/physics/box.h"
#include "platform/physics/solver_data.h"

namespace sky {

namespace {
bool SamePair(const ObjectPair& x, const ObjectPair& y) { return x.idA == y.idA && x.idB == y.idB; }
}  // namespace

bool TriggerTracker::IsLiveTrigger(const b2Fixture& fixture) {
  const Box& box = BoxOf(fixture);
  return box.Enabled() && box.IsTrigger();
}

void TriggerTracker::Update(b2World& world, std::vector<PhysicsEvent>& events) {
  found_.clear();
  for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
      if (IsLiveTrigger(*f)) Probe(world, *f);
  // Two overlapping triggers find each other; the pair is one overlap.
  std::sort(found_.begin(), found_.end());
  found_.erase(std::unique(found_.begin(), found_.end(), SamePair), found_.end());
  Report(events);
  overlapping_.swap(found_);
}

void TriggerTracker::Probe(b2World& world, const b2Fixture& trigger) {
  probe_ = &trigger;
  probeBounds_ = BoxBounds(trigger);
  world.QueryAABB(this, probeBounds_);
}

bool TriggerTracker::ReportFixture(b2Fixture* fixture) {
  if (fixture->GetBody() == probe_->GetBody() || !BoxOf(*fixture).Enabled()) return true;
  if (!Overlap(probeBounds_, BoxBounds(*fixture))) return true;  // the broad phase is coarse
  found_.push_back(
      ObjectPair::Of(*ObjectOf(*probe_->GetBody()), *ObjectOf(*fixture->GetBody()), {}));
  return true;
}

void TriggerTracker::Report(std::vector<PhysicsEvent>& events) const {
  for (const ObjectPair& p : overlapping_)
    if (!std::binary_search(found_.begin(), found_.end(), p))
      events.push_back({PhysicsEvent::Kind::TriggerExit, p.a, p.b, {}});
  for (const ObjectPair& p : found_)
    if (!std::binary_search(overlapping_.begin(), overlapping_.end(), p))
      events.push_back({PhysicsEvent::Kind::TriggerEnter, p.a, p.b, {}});
}

void TriggerTracker::Forget(const SceneObject* object) {
  std::erase_if(overlapping_, [&](const ObjectPair& p) { return p.Involves(object); });
}

}  // namespace sky
