/*
 * Owns a scene's objects and remembers the JSON description each was made from, so that copies can
 * be made later. Descriptions are held as plain pointers into documents, which are kept alive by
 * documents_ or liveCopies_. Taking objects out works on a whole subtree at a time, and moving one
 * to another scene shares those owners with it.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <unordered_set>

namespace sky {

SceneObject& Scene::Add(std::unique_ptr<SceneObject> object) {
  objects_.push_back(std::move(object));
  return *objects_.back();
}

std::vector<std::unique_ptr<SceneObject>> Scene::Take(SceneObject& root) {
  std::vector<std::unique_ptr<SceneObject>> taken;
  const std::vector<SceneObject*> below = root.Subtree();
  const std::unordered_set<const SceneObject*> subtree(below.begin(), below.end());
  // The stable partition keeps the start order both among the objects that stay and among those
  // taken.
  auto keep = std::stable_partition(objects_.begin(), objects_.end(),
                                    [&](const auto& o) { return !subtree.count(o.get()); });
  std::move(keep, objects_.end(), std::back_inserter(taken));
  objects_.erase(keep, objects_.end());
  return taken;
}

void Scene::Remove(SceneObject& root) {
  // Detached first, or the parent's child list would keep a pointer to a freed object.
  if (root.Parent()) root.SetParent(nullptr, false);
  std::vector<std::unique_ptr<SceneObject>> freed = Take(root);
  for (const auto& o : freed) sources_.erase(o.get());
}

const nlohmann::json& Scene::LiveCopy(const nlohmann::json& source) {
  auto it = liveCopies_.find(&source);
  if (it != liveCopies_.end()) return *it->second;
  auto live = std::make_shared<nlohmann::json>(source);
  // Only the top-level flag goes; a child's own "template" flag stays in the description.
  live->erase("template");
  std::shared_ptr<const nlohmann::json> shared = std::move(live);
  liveCopies_.emplace(&source, shared);
  // A copy's source is the live description itself, so this second key lets a copy of a copy find
  // it instead of cloning it again.
  liveCopies_.emplace(shared.get(), shared);
  return *shared;
}

void Scene::KeepDocument(std::shared_ptr<const nlohmann::json> document) {
  documents_.push_back(std::move(document));
}

void Scene::SetSource(const SceneObject& object, const nlohmann::json& description) {
  sources_[&object] = &description;
}

const nlohmann::json* Scene::Source(const SceneObject& object) const {
  auto it = sources_.find(&object);
  return it == sources_.end() ? nullptr : it->second;
}

}  // namespace sky

namespace sky {

void Scene::MoveSubtree(SceneObject& root, Scene& into) {
  for (auto& o : Take(root)) {
    if (const nlohmann::json* source = Source(*o)) into.SetSource(*o, *source);
    into.Add(std::move(o));
  }
  // Shared rather than handed over, since the objects that stay still point into the same
  // documents.
  for (const auto& d : documents_) into.KeepDocument(d);
  for (const auto& [source, live] : liveCopies_) into.liveCopies_.emplace(source, live);
}

}  // namespace sky
