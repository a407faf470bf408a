#include "platform/physics/trigger_tracker.h"

#include <algorithm>

#include "platform/scene/scene_object.h"
#include "platform/physics/box.h"
#include "platform/physics/solver_data.h"

namespace sky {

namespace {
bool SamePair(const ObjectPair& x, const ObjectPair& y) { return x.idA == y.idA && x.idB == y.idB; }

b2Vec2 Centre(const b2AABB& b) { return 0.5f * (b.lowerBound + b.upperBound); }
}  // namespace

bool TriggerTracker::IsLiveTrigger(const b2Fixture& fixture) {
  const Box& box = BoxOf(fixture);
  return box.Enabled() && box.IsTrigger();
}

void TriggerTracker::Update(b2World& world, std::vector<PhysicsEvent>& events) {
  found_.clear();
  passed_.clear();
  for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
      if (IsLiveTrigger(*f)) Probe(world, *f);
  // Two overlapping triggers find each other; the pair is one overlap.
  SortPairs(found_);
  SortPairs(passed_);
  // A pass is a box met only on the way: overlapping at either end, it is an exit or an enter.
  std::erase_if(passed_, [&](const ObjectPair& p) {
    return std::binary_search(overlapping_.begin(), overlapping_.end(), p) ||
           std::binary_search(found_.begin(), found_.end(), p);
  });
  Report(events);
  overlapping_.swap(found_);
  RememberPlaces(world);
}

void TriggerTracker::RememberPlaces(b2World& world) {
  places_.clear();
  for (b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
    const SceneObject& object = *ObjectOf(*body);
    places_.push_back({object.Id(), &object, body->GetPosition()});
  }
  std::sort(places_.begin(), places_.end());
}

b2Vec2 TriggerTracker::Moved(const b2Body& body) const {
  const Place now{ObjectOf(body)->Id(), nullptr, body.GetPosition()};
  const auto was = std::lower_bound(places_.begin(), places_.end(), now);
  if (was == places_.end() || was->id != now.id) return {0.0f, 0.0f};
  return now.position - was->position;
}

void TriggerTracker::Probe(b2World& world, const b2Fixture& trigger) {
  probe_ = &trigger;
  probeBounds_ = BoxBounds(trigger);
  sweep_.centre = Centre(probeBounds_);
  sweep_.halfSize = 0.5f * (probeBounds_.upperBound - probeBounds_.lowerBound);
  sweep_.moved = Moved(*trigger.GetBody());
  // Everything the box covered on its way from where it was.
  b2AABB reach = probeBounds_;
  b2AABB before;
  before.lowerBound = probeBounds_.lowerBound - sweep_.moved;
  before.upperBound = probeBounds_.upperBound - sweep_.moved;
  reach.Combine(before);
  world.QueryAABB(this, reach);
}

bool TriggerTracker::ReportFixture(b2Fixture* fixture) {
  if (fixture->GetBody() == probe_->GetBody() || !BoxOf(*fixture).Enabled()) return true;
  const b2AABB bounds = BoxBounds(*fixture);
  const auto pair = [&] {
    return ObjectPair::Of(*ObjectOf(*probe_->GetBody()), *ObjectOf(*fixture->GetBody()), {});
  };
  // The broad phase is coarse: its answers are checked against the boxes themselves.
  if (Overlap(probeBounds_, bounds)) {
    found_.push_back(pair());
    return true;
  }
  // The way is judged relative to the other box, which may have moved along (a parent, a
  // carried platform).
  const b2Vec2 relative = sweep_.moved - Moved(*fixture->GetBody());
  if (!(relative == b2Vec2_zero) &&
      Crosses(sweep_.centre - relative, sweep_.centre, sweep_.halfSize, bounds))
    passed_.push_back(pair());
  return true;
}

// The trigger's centre, on its straight way from `from` to `to`, enters the box grown by the
// trigger's half size: the two boxes overlapped somewhere on the way. Touching along an edge is
// no overlap, as for boxes at rest.
bool TriggerTracker::Crosses(b2Vec2 from, b2Vec2 to, b2Vec2 halfSize, const b2AABB& box) {
  float enter = 0.0f;
  float leave = 1.0f;
  for (int axis = 0; axis < 2; ++axis) {
    const float along = to(axis) - from(axis);
    const float lo = box.lowerBound(axis) - halfSize(axis);
    const float hi = box.upperBound(axis) + halfSize(axis);
    if (along == 0.0f) {
      if (!(lo < from(axis) && from(axis) < hi)) return false;
      continue;
    }
    float t0 = (lo - from(axis)) / along;
    float t1 = (hi - from(axis)) / along;
    if (t1 < t0) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter < leave;
}

void TriggerTracker::SortPairs(std::vector<ObjectPair>& pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end(), SamePair), pairs.end());
}

void TriggerTracker::Report(std::vector<PhysicsEvent>& events) const {
  for (const ObjectPair& p : overlapping_)
    if (!std::binary_search(found_.begin(), found_.end(), p))
      events.push_back({PhysicsEvent::Kind::TriggerExit, p.a, p.b, {}});
  for (const ObjectPair& p : found_)
    if (!std::binary_search(overlapping_.begin(), overlapping_.end(), p))
      events.push_back({PhysicsEvent::Kind::TriggerEnter, p.a, p.b, {}});
  for (const ObjectPair& p : passed_) {
    events.push_back({PhysicsEvent::Kind::TriggerEnter, p.a, p.b, {}});
    events.push_back({PhysicsEvent::Kind::TriggerExit, p.a, p.b, {}});
  }
}

void TriggerTracker::Forget(const SceneObject* object) {
  std::erase_if(overlapping_, [&](const ObjectPair& p) { return p.Involves(object); });
  std::erase_if(places_, [&](const Place& p) { return p.object == object; });
}

}  // namespace sky
