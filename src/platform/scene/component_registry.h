#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/component.h"

namespace sky {

// Component classes by name, as scene files write them. The game registers its classes in one
// place (app/register_components.cpp); tests register their own.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  void Register(const std::string& className) {
    factories_[className] = [] { return std::make_unique<T>(); };
  }
  bool Has(const std::string& className) const { return factories_.count(className) != 0; }
  // A new component of the class bound to `object`; nullptr for an unknown class.
  std::unique_ptr<Component> Create(const std::string& className, SceneObject& object) const;

  // A value the classes share across scenes for the life of a run, with its value at launch;
  // each engine made with this registry holds its own (Engine::Shared).
  void Share(const std::string& name, int32_t atLaunch) { shared_.emplace_back(name, atLaunch); }
  const std::vector<std::pair<std::string, int32_t>>& Shared() const { return shared_; }

 private:
  std::map<std::string, Factory> factories_;
  std::vector<std::pair<std::string, int32_t>> shared_;
};

}  // namespace sky
