/*
 * Keeps the tree of scene objects: parent and child links, transforms, active flags, names, parts
 * and components. World position and scale are worked out by climbing the parents on each call,
 * while the effective active flag is cached and must be refreshed after a change to the object's
 * own flag or parent. When an object has an engine, setters tell it after the new state is stored,
 * and those given an unchanged value return without telling it. Walks down the tree use an
 * explicit stack instead of recursion.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/scene/engine.h"

namespace sky {

namespace {
// Undoes Multiply axis by axis. An axis scaled by zero passes through undivided: (6, 4) by (2, 0)
// gives (3, 4).
Vector2 Divide(Vector2 v, Vector2 by) {
  return {by.x != 0.0f ? v.x / by.x : v.x, by.y != 0.0f ? v.y / by.y : v.y};
}
Vector2 Multiply(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

SceneObject::SceneObject(int id, std::string name) : id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// Slots are numbered as kinds register, so freeing in reverse read order means walking All()
// backwards rather than the table itself.
SceneObject::PartTable::~PartTable() {
  const std::vector<const PartKind*>& kinds = PartKind::All();
  for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind) slots[(*kind)->Slot()].reset();
}

void SceneObject::SetPart(const PartKind& kind, std::unique_ptr<Part> part) {
  parts_.slots[kind.Slot()] = std::move(part);
}

void SceneObject::SetName(std::string name) {
  if (name_ == name) return;
  name_ = std::move(name);
  if (engine_) engine_->ObjectRenamed(*this);
}

void SceneObject::SetTag(std::string tag) {
  if (tag_ == tag) return;
  tag_ = std::move(tag);
  if (engine_) engine_->ObjectChanged(*this);
}

// Sizes the string first, then writes names from the end while climbing. For "Menu/Play" it starts
// with nine slashes, writes "Play" at 5 and "Menu" at 0, and the slash at 4 remains.
std::string SceneObject::Path() const {
  size_t length = 0;
  for (const SceneObject* o = this; o; o = o->parent_) length += o->name_.size() + 1;
  std::string path(length - 1, '/');
  size_t end = path.size();
  for (const SceneObject* o = this; o; o = o->parent_) {
    end -= o->name_.size();
    path.replace(end, o->name_.size(), o->name_);
    if (end > 0) --end;
  }
  return path;
}

// Matches names from the end of `path` while climbing, without building a string. All of it must
// be used up at the root, so "X/Menu/Play" fails for a root named Menu.
bool SceneObject::HasPath(std::string_view path) const {
  const SceneObject* o = this;
  for (; o; o = o->parent_) {
    const std::string_view name = o->name_;
    if (path.size() < name.size() || path.substr(path.size() - name.size()) != name) return false;
    path.remove_suffix(name.size());
    if (!o->parent_) break;
    if (path.empty() || path.back() != '/') return false;
    path.remove_suffix(1);
  }
  return path.empty();
}

void SceneObject::RefreshActive() {
  std::vector<SceneObject*> pending{this};
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    // A child is pushed only after its parent's flag is written, so the parent's value read here
    // is up to date.
    const bool active = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    // Below an object whose flag stays, every flag stays.
    if (o != this && active == o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = active;
    pending.insert(pending.end(), o->children_.begin(), o->children_.end());
  }
}

// Lists parents before children, in child order: A with children B (which has C) and D gives A, B,
// C, D. Children are pushed in reverse so that the first is popped first.
std::vector<SceneObject*> SceneObject::Subtree() {
  std::vector<SceneObject*> all;
  std::vector<SceneObject*> pending{this};
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    all.push_back(o);
    pending.insert(pending.end(), o->children_.rbegin(), o->children_.rend());
  }
  return all;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy_;
  activeSelf_ = active;
  RefreshActive();
  // Under an inactive parent the object's own flag changes but its effective state doesn't, so the
  // engine isn't told.
  if (was != activeInHierarchy_ && engine_) engine_->ObjectActiveChanged(*this);
}

// Each parent scales the offset so far and then adds its own position: (1, 0) under a parent at
// (10, 0) with scale 2 gives (12, 0).
Vector2 SceneObject::Position() const {
  Vector2 position = localPosition_;
  for (const SceneObject* p = parent_; p; p = p->parent_)
    position = p->localPosition_ + Multiply(p->localScale_, position);
  return position;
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
  Vector2 scale = localScale_;
  for (const SceneObject* p = parent_; p; p = p->parent_) scale = Multiply(p->localScale_, scale);
  return scale;
}

void SceneObject::SetLocalScale(Vector2 scale) {
  if (localScale_ == scale) return;
  localScale_ = scale;
  NotifyMoved();
}

// Does nothing if the parent is unchanged or lies in this object's own subtree.
// `keepWorldPosition` preserves the position only: the local scale stays, so the world scale may
// change.
void SceneObject::SetParent(SceneObject* parent, bool keepWorldPosition) {
  if (parent == parent_) return;
  for (const SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // a parent below itself would make a cycle
  // Read before the links change, since both depend on the old parent.
  const Vector2 world = Position();
  const bool wasActive = ActiveInHierarchy();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPosition)
    localPosition_ = parent_ ? Divide(world - parent_->Position(), parent_->Scale()) : world;
  RefreshActive();
  if (!engine_) return;
  if (wasActive != ActiveInHierarchy()) engine_->ObjectActiveChanged(*this);
  engine_->ObjectMoved(*this);
}

// Depth first: everything below the first child is searched before the second child's children, so
// a deep match there wins over a shallower one further on.
SceneObject* SceneObject::FindBelow(const SceneObject& top, std::string_view name) {
  // Each object's direct children are searched before anything deeper below it.
  std::vector<const SceneObject*> pending{&top};
  while (!pending.empty()) {
    const SceneObject* o = pending.back();
    pending.pop_back();
    for (SceneObject* child : o->children_)
      if (child->name_ == name) return child;
    pending.insert(pending.end(), o->children_.rbegin(), o->children_.rend());
  }
  return nullptr;
}

SceneObject* SceneObject::FindChild(const std::string& nameOrPath) const {
  // "A/B/C": A and B are direct children in turn, C is searched for anywhere below B; every
  // same-named A and B is tried, first to last.
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t slash = nameOrPath.find('/', from);
    // For the last part `slash` is npos, and substr cuts the oversized length to the end of the
    // string.
    parts.push_back(std::string_view(nameOrPath).substr(from, slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  // Each entry is an object and the index of the part to look for below it. Entries left on the
  // stack are the same-named alternatives to fall back on when a branch fails.
  std::vector<std::pair<const SceneObject*, size_t>> pending{{this, 0}};
  while (!pending.empty()) {
    auto [o, part] = pending.back();
    pending.pop_back();
    if (part + 1 == parts.size()) {
      if (SceneObject* found = FindBelow(*o, parts[part])) return found;
      continue;
    }
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      if ((*it)->name_ == parts[part]) pending.emplace_back(*it, part + 1);
  }
  return nullptr;
}

// With several components of one class, returns the one added first; null if there is none.
Component* SceneObject::GetComponent(const std::string& className) const {
  for (const auto& c : components_)
    if (c->ClassName() == className) return c.get();
  return nullptr;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
  // Told after the component is stored, so the engine finds it on the object.
  if (engine_) engine_->ObjectChanged(*this);
  return *components_.back();
}

void SceneObject::NotifyMoved() {
  if (engine_) engine_->ObjectMoved(*this);
}

}  // namespace sky
