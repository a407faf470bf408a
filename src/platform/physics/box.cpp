#include "platform/physics/box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <box2d/box2d.h>

#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/physics/body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/solver_data.h"
#include "platform/scene/scene_object.h"

namespace sky {

namespace {
// The solver cannot use a box without area (its mass centre would be undefined), so a box scaled
// to nothing collides as a speck.
constexpr float kMinHalfExtent = 0.5f * b2_linearSlop;
// A disabled box or a trigger takes part in no solver contact; triggers find their overlaps
// through the broad phase instead.
constexpr uint16_t kNoCollision = 0x0000;
constexpr uint16_t kAllCollisions = 0xFFFF;

bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Vector2 ReadSize(const JsonReader& r, const nlohmann::json& part, Vector2 fallback) {
  if (!r.Has("size")) return fallback;
  const auto& v = part["size"];
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    r.Fail("size", "expected [w, h]");
  const Vector2 size{v[0].get<float>(), v[1].get<float>()};
  if (!(size.x > 0.0f && size.y > 0.0f) || !IsFinite(size))
    r.Fail("size", "expected [w, h] with w and h above 0");
  return size;
}

// The physics places a box's corners in floats relative to its body: far off its object, a
// small box would lose its area (and the solver stops the program).
constexpr float kMaxBoxOffset = 1000.0f;

std::unique_ptr<Part> ReadBox(const nlohmann::json& part, const std::string& where, PartAssets&,
                              SceneObject&) {
  auto box = Box::Load(part, where);
  const Vector2 offset = box->Offset();
  if (std::fabs(offset.x) > kMaxBoxOffset || std::fabs(offset.y) > kMaxBoxOffset)
    throw LoadError(where + ", box.offset: farther than 1000 units from its object");
  return box;
}
}  // namespace

const PartKind Box::kKind{{.key = "box", .order = 30, .read = ReadBox}};

Box::~Box() {
  if (!fixture_) return;
  if (ownsBody_) world_->Discard(*fixture_->GetBody());
  else fixture_->GetBody()->DestroyFixture(fixture_);
}

std::unique_ptr<Box> Box::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", box");
  r.OnlyKeys({"size", "offset", "enabled", "trigger", "oneWay", "friction", "group"});
  auto box = std::make_unique<Box>();
  box->size_ = ReadSize(r, part, box->size_);
  box->offset_ = r.Vec2("offset", box->offset_);
  if (!IsFinite(box->offset_)) r.Fail("offset", "expected [x, y]");
  box->enabled_ = r.Bool("enabled", box->enabled_);
  box->trigger_ = r.Bool("trigger", box->trigger_);
  box->oneWay_ = r.Bool("oneWay", box->oneWay_);
  box->friction_ = r.Float("friction", box->friction_);
  if (!(box->friction_ >= 0.0f) || !std::isfinite(box->friction_))
    r.Fail("friction", "expected a number of 0 or more");
  box->group_ = r.Int("group", box->group_);
  if (box->group_ < -32768 || box->group_ > 0) r.Fail("group", "expected a whole number from -32768 to 0");
  return box;
}

void Box::SetSize(Vector2 size) {
  size_ = size;
  if (fixture_) Rebuild(builtScale_);
}

void Box::SetOffset(Vector2 offset) {
  offset_ = offset;
  if (fixture_) Rebuild(builtScale_);
}

void Box::SetEnabled(bool enabled) {
  enabled_ = enabled;
  ApplyFilter();
}

void Box::SetTrigger(bool trigger) {
  trigger_ = trigger;
  ApplyFilter();
}

void Box::Attach(PhysicsWorld* world, SceneObject* owner, b2Body* body, bool ownsBody,
                 Vector2 scale) {
  world_ = world;
  owner_ = owner;
  ownsBody_ = ownsBody;
  builtScale_ = scale;
  b2PolygonShape shape;
  shape.SetAsBox(std::max(std::fabs(size_.x * scale.x) * 0.5f, kMinHalfExtent),
                 std::max(std::fabs(size_.y * scale.y) * 0.5f, kMinHalfExtent),
                 {offset_.x * scale.x, offset_.y * scale.y}, 0.0f);
  b2FixtureDef def;
  def.shape = &shape;
  def.friction = friction_;
  def.density = 1.0f;  // the Body part sets the real figure
  fixture_ = body->CreateFixture(&def);
  ApplyFilter();
}

void Box::Detach() {
  fixture_ = nullptr;
  world_ = nullptr;
}

void Box::Rebuild(Vector2 scale) {
  b2Body* body = fixture_->GetBody();
  body->DestroyFixture(fixture_);
  Attach(world_, owner_, body, ownsBody_, scale);
  if (owner_->GetPart<Body>()) owner_->GetPart<Body>()->FitMass();
}

void Box::ApplyFilter() {
  if (!fixture_) return;
  b2Filter filter;
  filter.maskBits = enabled_ && !trigger_ ? kAllCollisions : kNoCollision;
  filter.groupIndex = static_cast<int16_t>(group_);
  fixture_->SetFilterData(filter);
}

}  // namespace sky
