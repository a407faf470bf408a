#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/scene_object.h"

namespace sky {

// The objects of one loaded scene, in start order: the file's objects depth first, then copies
// in the order they were made. Templates stay here too (flagged) so that they can be copied.
class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  SceneObject& Add(std::unique_ptr<SceneObject> object);
  // Removes and returns an object and its subtree (for objects kept alive across loads).
  std::vector<std::unique_ptr<SceneObject>> Take(SceneObject& root);
  // Frees an object and its subtree with the descriptions kept for them.
  void Remove(SceneObject& root);
  const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }

  // The file descriptions objects were made from, kept to make copies of any of them:
  // placed objects, templates and copies alike. `document` keeps the description alive.
  void KeepDocument(std::shared_ptr<const nlohmann::json> document);
  void SetSource(const SceneObject& object, const nlohmann::json& description);
  const nlohmann::json* Source(const SceneObject& object) const;
  // The description a copy of `source` is made from: `source` without its template flag, made
  // once and shared by every copy of it (and by copies of those copies) for the scene's life,
  // so that a copy costs no document of its own.
  const nlohmann::json& LiveCopy(const nlohmann::json& source);
  // Moves `root`'s subtree and the descriptions it was made from into `into`.
  void MoveSubtree(SceneObject& root, Scene& into);

 private:
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::shared_ptr<const nlohmann::json>> documents_;
  std::unordered_map<const SceneObject*, const nlohmann::json*> sources_;
  // By the description they were made from, and by themselves.
  std::unordered_map<const nlohmann::json*, std::shared_ptr<const nlohmann::json>> liveCopies_;
};

}  // namespace sky
