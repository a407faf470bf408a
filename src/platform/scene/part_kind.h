#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/part.h"

namespace sky {

class PartAssets;
class SceneObject;

// A kind of part: the key that names it in a scene file, its place in the order an object's
// parts are read, and how one is read. A kind is the `static const PartKind kKind` of its class,
// defined in the class's own file; constructing it adds the kind to All(), which the loader
// reads objects by. The kinds under src/platform are linked wherever scenes are read (Engine()).
class PartKind {
 public:
  // Reads the value under the kind's key of an object's description; throws LoadError naming
  // `where` and the field.
  using Reader = std::unique_ptr<Part> (*)(const nlohmann::json& part, const std::string& where,
                                           PartAssets& assets, SceneObject& object);
  // A rule between kinds, checked on every object once all its parts are read.
  using Rule = void (*)(const SceneObject& object, const std::string& where);

  struct Spec {
    const char* key;
    // Parts are read in this order and freed in the reverse one: a box goes before its body.
    int order;
    Reader read;
    // Placed on the canvas by the object's rect rather than in the world.
    bool screenSpace = false;
    Rule rule = nullptr;
  };

  explicit PartKind(Spec spec);
  PartKind(const PartKind&) = delete;
  PartKind& operator=(const PartKind&) = delete;

  const char* Key() const { return spec_.key; }
  bool ScreenSpace() const { return spec_.screenSpace; }
  std::unique_ptr<Part> Read(const nlohmann::json& part, const std::string& where, PartAssets& assets,
                             SceneObject& object) const {
    return spec_.read(part, where, assets, object);
  }
  void CheckRule(const SceneObject& object, const std::string& where) const {
    if (spec_.rule) spec_.rule(object, where);
  }
  // The kind's place in every object's table of parts, numbered as the kinds register.
  int Slot() const { return slot_; }

  // The reader of a kind whose parts need nothing but their own value.
  template <class T>
  static std::unique_ptr<Part> ReadByLoad(const nlohmann::json& part, const std::string& where,
                                          PartAssets&, SceneObject&) {
    return T::Load(part, where);
  }

  static constexpr int kMaxKinds = 16;
  // Every kind of the program, in read order.
  static const std::vector<const PartKind*>& All();
  // The kinds defined under src/platform, listed by the build (cmake/part_kinds.cmake). The
  // scene loader names the list, so that every program that reads scenes links them all.
  static const std::vector<const PartKind*>& Engine();

 private:
  Spec spec_;
  int slot_;
};

}  // namespace sky
