/*
 * Looks up a class name among the registered factories, makes the component and binds it to its
 * object before handing it over.
 */
#include "platform/scene/component_registry.h"

namespace sky {

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& className,
                                                     SceneObject& object) const {
  auto it = factories_.find(className);
  if (it == factories_.end()) return nullptr;
  auto component = it->second();
  component->className_ = className;
  component->object_ = &object;
  return component;
}

}  // namespace sky
