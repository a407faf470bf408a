#pragma once
#include <string>
#include <vector>

namespace sky {

class SceneObject;
class JsonReader;

// A control's call of an operation, written "Object/Path/Class.Operation" in a scene file.
// The loader resolves the object once the scene's components exist.
struct Binding {
  std::string text;       // as written, for error messages
  std::string objectPath;
  std::string className;
  std::string operation;
  SceneObject* object = nullptr;  // resolved at load
  int objectId = 0;               // looked up again at each call: the object may be gone

  // Parses the list under `key`; throws LoadError naming the field for a malformed entry.
  static std::vector<Binding> ParseList(const JsonReader& reader, const char* key);
};

}  // namespace sky
