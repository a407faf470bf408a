#pragma once
// Finding an object, or a component on it, in the running scene; a miss throws, so that a test
// about a misnamed object fails at the lookup and says which one.
#include <stdexcept>
#include <string>

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace sky::test {

inline SceneObject& FindObj(Engine& engine, const std::string& path) {
  SceneObject* o = engine.Find(path);
  if (!o) throw std::runtime_error("no object '" + path + "' in scene " + engine.ActiveSceneName());
  return *o;
}

template <class T>
T& FindComp(Engine& engine, const std::string& path) {
  T* c = FindObj(engine, path).GetComponent<T>();
  if (!c) throw std::runtime_error("no such component on '" + path + "'");
  return *c;
}

}  // namespace sky::test
