/*
 * Keeps the object tree: parent and child links, the active state and the transform that follow
 * from them, and the components each object owns. World position and scale are computed on demand
 * by climbing the parents, while the effective active flag is cached and pushed down by
 * RefreshActive. Changes are made first and reported to engine_ afterwards, if there is one.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/camera.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace sky {

namespace {
// A zero scale on an axis can't be undone, so that axis passes through undivided.
Vector2 Divide(Vector2 v, Vector2 by) {
  return {by.x != 0.0f ? v.x / by.x : v.x, by.y != 0.0f ? v.y / by.y : v.y};
}
Vector2 Multiply(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

SceneObject::SceneObject(int id, std::string name) : id_(id), name_(std::move(name)) {}

// Defined where Component is a complete type, as destroying the owned components needs it.
SceneObject::~SceneObject() = default;

std::string SceneObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

// The object's own flag is set before the recursion because each child reads its parent's cached
// value.
void SceneObject::RefreshActive() {
  activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  for (SceneObject* child : children_) child->RefreshActive();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy_;
  activeSelf_ = active;
  RefreshActive();
  // Under an inactive parent only activeSelf_ changes, so nothing is reported. Otherwise one call
  // covers the whole subtree.
  if (was != activeInHierarchy_ && engine_) engine_->ObjectActiveChanged(*this);
}

Vector2 SceneObject::Position() const {
  if (!parent_) return localPosition_;
  // A parent at (10, 0) with scale (2, 2) puts local (3, 1) at (16, 2); SetPosition reverses this.
  return parent_->Position() + Multiply(parent_->Scale(), localPosition_);
}

void SceneObject::SetPosition(Vector2 world) {
  SetLocalPosition(parent_ ? Divide(world - parent_->Position(), parent_->Scale()) : world);
}

void SceneObject::SetLocalPosition(Vector2 local) {
  if (localPosition_ == local) return;
  localPosition_ = local;
  NotifyMoved();
}

Vector2 SceneObject::Scale() const {
  return parent_ ? Multiply(parent_->Scale(), localScale_) : localScale_;
}

void SceneObject::SetLocalScale(Vector2 scale) {
  if (localScale_ == scale) return;
  localScale_ = scale;
  NotifyMoved();
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPosition) {
  if (parent == parent_) return;
  for (const SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // a parent below itself would make a cycle
  // Position and activity are read before relinking, since both depend on the old parent.
  const Vector2 world = Position();
  const bool wasActive = ActiveInHierarchy();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Written directly rather than through SetLocalPosition, so that the engine hears of the move
  // once, after links and active flags agree. Local scale is kept, so world scale may change.
  if (keepWorldPosition)
    localPosition_ = parent_ ? Divide(world - parent_->Position(), parent_->Scale()) : world;
  RefreshActive();
  if (!engine_) return;
  if (wasActive != ActiveInHierarchy()) engine_->ObjectActiveChanged(*this);
  engine_->ObjectMoved(*this);
}

// Each name before a slash must be a direct child, but the last name may lie at any depth: "A/B"
// finds B anywhere below a child A. If one A has no B, the next child named A is tried.
SceneObject* SceneObject::FindChild(const std::string& nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  const std::string head = nameOrPath.substr(0, slash);
  for (SceneObject* child : children_) {
    if (child->name_ != head) continue;
    if (slash == std::string::npos) return child;
    if (SceneObject* found = child->FindChild(nameOrPath.substr(slash + 1))) return found;
  }
  if (slash != std::string::npos) return nullptr;
  // For a plain name, direct children were checked first; only then are deeper levels searched,
  // child by child.
  for (SceneObject* child : children_)
    if (SceneObject* found = child->FindChild(nameOrPath)) return found;
  return nullptr;
}

// With several components of one class, the first added is returned.
Component* SceneObject::GetComponent(const std::string& className) const {
  for (const auto& c : components_)
    if (c->ClassName() == className) return c.get();
  return nullptr;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
  return *components_.back();
}

void SceneObject::NotifyMoved() {
  if (engine_) engine_->ObjectMoved(*this);
}

}  // namespace sky
