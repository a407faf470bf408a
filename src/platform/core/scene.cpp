/*
 * Owns a scene's objects in order and keeps template descriptions beside them, looked up by the
 * template's address.
 */
#include "platform/core/scene.h"

#include <algorithm>

namespace sky {

SceneObject& Scene::Add(std::unique_ptr<SceneObject> object) {
  objects_.push_back(std::move(object));
  return *objects_.back();
}

std::vector<std::unique_ptr<SceneObject>> Scene::Take(SceneObject& root) {
  std::vector<std::unique_ptr<SceneObject>> taken;
  // Climbs the parent links, so root itself counts as part of its subtree.
  auto inSubtree = [&](const SceneObject* o) {
    for (; o; o = o->Parent())
      if (o == &root) return true;
    return false;
  };
  // The stable partition keeps start order in both the remaining and the taken objects.
  auto keep = std::stable_partition(objects_.begin(), objects_.end(),
                                    [&](const auto& o) { return !inSubtree(o.get()); });
  std::move(keep, objects_.end(), std::back_inserter(taken));
  objects_.erase(keep, objects_.end());
  return taken;
}

void Scene::SetTemplateSource(const SceneObject& templ, nlohmann::json source) {
  templateSources_.emplace_back(&templ, std::move(source));
}

// The result points into templateSources_, so a later SetTemplateSource may invalidate it.
const nlohmann::json* Scene::TemplateSource(const SceneObject& templ) const {
  for (const auto& [t, source] : templateSources_)
    if (t == &templ) return &source;
  return nullptr;
}

}  // namespace sky
