#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/scene_object.h"

namespace sky {

// A sound clip named in a scene; the name is an asset under assets/sounds/.
struct AudioClip {
  std::string name;
  bool IsSet() const { return !name.empty(); }
  bool operator==(const AudioClip&) const = default;
};

// The value a control passes to an operation: nothing (buttons), a float (sliders) or a string
// (input fields, and the simulator's `call` lines).
using OperationArg = std::variant<std::monostate, float, std::string>;

// An operation as a control or the simulator calls it, with the kind of argument it takes.
struct OperationInfo {
  enum class ArgKind { None, Float, String };
  std::function<void(const OperationArg&)> call;
  ArgKind kind = ArgKind::None;
};

// What a scene needs from the loader to bind a component's author-set fields.
class FieldResolver {
 public:
  virtual ~FieldResolver() = default;
  // The object that a field names (a name, or a path "A/B"); throws LoadError if none.
  virtual SceneObject& ResolveObject(const std::string& field, const std::string& name) = 0;
  virtual SceneObject& ResolveTemplate(const std::string& field, const std::string& name) = 0;
  virtual AudioClip ResolveClip(const std::string& field, const std::string& name) = 0;
};

// Each component class declares its author-set fields and its operations in Describe(Fields&).
// The same declaration is used to bind a scene file's values, to look up operations by name,
// and to list references for the simulator's dump.
class Fields {
 public:
  enum class Mode { Bind, Collect };
  // A required reference is one the class's code uses without looking: a scene that leaves it
  // out is a load error, as a wrong name is. One the code checks for null is optional.
  enum class Need { Optional, Required };

  // Bind the values of `values` (the component's "fields" object of the scene file).
  Fields(const nlohmann::json& values, FieldResolver& resolver);
  // Collect operations and references without binding anything.
  Fields();

  void Object(const std::string& name, SceneObject*& ref, Need need = Need::Optional);
  void Objects(const std::string& name, std::vector<SceneObject*>& refs);
  void Template(const std::string& name, SceneObject*& ref, Need need = Need::Optional);
  // A part of the component's own object that its code uses without looking (the object's
  // "audio", say): an object without it is a load error naming the part.
  template <class P>
  void Part(const std::string& name, const P* part) {
    NeedPart(name, part != nullptr);
  }
  // A required reference whose object must have a part of kind P (the "text" of a countdown's
  // object): a missing reference or part is a load error naming the field, checked once bound.
  template <class P>
  void ObjectWith(const std::string& name, SceneObject*& ref) {
    Object(name, ref, Need::Required);
    if (ref) NeedPartOf(name, *ref, P::kKind.Key(), ref->GetPart<P>() != nullptr);
  }
  void Clip(const std::string& name, AudioClip& clip);

  void Operation(const std::string& name, std::function<void()> op);
  void Operation(const std::string& name, std::function<void(float)> op);
  void Operation(const std::string& name, std::function<void(const std::string&)> op);

  // Fields of the scene file that Describe did not declare (an error for the loader).
  std::vector<std::string> Unconsumed() const;
  const std::map<std::string, OperationInfo>& Operations() const { return operations_; }
  // field name -> referenced object (only set references); arrays list "name[i]".
  const std::vector<std::pair<std::string, SceneObject*>>& References() const { return references_; }

 private:
  const nlohmann::json* Value(const std::string& name);
  SceneObject* ResolveOne(const std::string& name, const nlohmann::json& v, bool templ);
  void Bound(const std::string& name, SceneObject* ref, Need need, const char* kind);
  void NeedPart(const std::string& name, bool present) const;
  void NeedPartOf(const std::string& field, const SceneObject& ref, const std::string& part, bool present) const;

  Mode mode_;
  const nlohmann::json* values_ = nullptr;
  FieldResolver* resolver_ = nullptr;
  std::vector<std::string> consumed_;
  std::map<std::string, OperationInfo> operations_;
  std::vector<std::pair<std::string, SceneObject*>> references_;
};

}  // namespace sky
