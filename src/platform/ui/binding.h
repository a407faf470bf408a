#pragma once
#include <string>
#include <vector>

#include "platform/scene/fields.h"

namespace sky {

class Component;
class SceneObject;
class JsonReader;

// A control's call of an operation, written "Object/Path/Class.Operation" in a scene file.
// The loader resolves the object once the scene's components exist; the engine then holds the
// operation itself, and forgets it when the object goes (a control kept alive across a load
// must not call into the unloaded scene).
struct Binding {
  std::string text;       // as written, for error messages
  std::string objectPath;
  std::string className;
  std::string operation;
  SceneObject* object = nullptr;  // resolved at load
  int objectId = 0;
  OperationInfo call;             // empty once the object is gone

  // Finds the operation on the resolved object; false when it has none.
  bool Hold();
  void Forget();

  // Parses the list under `key`; throws LoadError naming the field for a malformed entry.
  static std::vector<Binding> ParseList(const JsonReader& reader, const char* key);
};

}  // namespace sky
