#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/scene_object.h"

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
  const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }

  // The file description of a template, kept to make copies from.
  void SetTemplateSource(const SceneObject& templ, nlohmann::json source);
  const nlohmann::json* TemplateSource(const SceneObject& templ) const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::pair<const SceneObject*, nlohmann::json>> templateSources_;
};

}  // namespace sky
