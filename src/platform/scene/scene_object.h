#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

class Component;
class Engine;

// A placed or copied object of a scene: name, tag, active flag, transform, components and
// optional parts.
// The owning Scene keeps it alive; everything else holds plain pointers.
class SceneObject {
 public:
  SceneObject(int id, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  int Id() const { return id_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }
  // "Parent/Child/Grandchild", the names from the root down.
  std::string Path() const;
  // Path() == path, without building the path.
  bool HasPath(std::string_view path) const;

  // Active flag of this object alone, and whether it and all its parents are active.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Templates are copied, never run or drawn themselves.
  bool IsTemplate() const { return isTemplate_; }
  void SetTemplate(bool isTemplate) { isTemplate_ = isTemplate; }

  // Transform. World values are derived from the parent chain: position = parent position +
  // parent scale * local position; scale = parent scale * local scale.
  Vector2 Position() const;
  void SetPosition(Vector2 world);
  Vector2 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector2 local);
  Vector2 Scale() const;
  Vector2 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector2 scale);
  SceneObject* Parent() const { return parent_; }
  const std::vector<SceneObject*>& Children() const { return children_; }
  // Re-parents; the world position is kept unless keepWorldPosition is false. nullptr detaches.
  void SetParent(SceneObject* parent, bool keepWorldPosition = true);
  // A direct or deeper child by name, or by "A/B" path below this object.
  SceneObject* FindChild(const std::string& nameOrPath) const;
  // This object and everything below it, parents before children, children in order.
  std::vector<SceneObject*> Subtree();

  // Components, in the order they were added.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  Component* GetComponent(const std::string& className) const;
  Component& AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Parts, at most one of each kind (PartKind): null when absent. T is the kind's class.
  template <class T>
  T* GetPart() const {
    return static_cast<T*>(parts_.slots[T::kKind.Slot()].get());
  }
  // Puts `part` in its kind's place (replacing one there) and returns it.
  template <class T>
  T& AddPart(std::unique_ptr<T> part) {
    T& added = *part;
    SetPart(T::kKind, std::move(part));
    return added;
  }
  template <class T>
  void RemovePart() {
    SetPart(T::kKind, nullptr);
  }
  // The same by kind, for code that goes over every kind (the loader).
  Part* GetPart(const PartKind& kind) const { return parts_.slots[kind.Slot()].get(); }
  void SetPart(const PartKind& kind, std::unique_ptr<Part> part);

  // The engine running this object; null for objects not (yet) placed in a running scene.
  Engine* GetEngine() const { return engine_; }
  void SetEngine(Engine* engine) { engine_ = engine; }

 private:
  void NotifyMoved();
  // Keeps the cached hierarchy flag of this subtree true to its parents' flags.
  void RefreshActive();
  // Hierarchies may be deep: every walk over parents or children is a loop, not a recursion.
  static SceneObject* FindBelow(const SceneObject& top, std::string_view name);

  // One place per kind, so that the per-frame lookups cost an index, not a search. Freed in
  // the reverse of the kinds' read order (a box before its body).
  struct PartTable {
    std::array<std::unique_ptr<Part>, PartKind::kMaxKinds> slots;
    PartTable() = default;
    PartTable(const PartTable&) = delete;
    PartTable& operator=(const PartTable&) = delete;
    ~PartTable();
  };

  // Declared first, so freed after the components, which may still reach them.
  PartTable parts_;
  int id_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // cached: per-frame loops read it for every object
  bool isTemplate_ = false;
  Vector2 localPosition_;
  Vector2 localScale_{1.0f, 1.0f};
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Engine* engine_ = nullptr;
};

}  // namespace sky
