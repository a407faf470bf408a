/*
 * Parses control bindings from scene text and later finds the operation each one names. ParseList
 * fills in the names only; object must be set before Hold can look up the component and copy its
 * operation into call.
 */
#include "platform/ui/binding.h"

#include "platform/scene/component.h"
#include "platform/base/json_reader.h"
#include "platform/scene/scene_object.h"

namespace sky {

bool Binding::Hold() {
  // Cleared first, so a failed lookup leaves no operation from an earlier Hold.
  call = {};
  Component* c = object ? object->GetComponent(className) : nullptr;
  if (!c) return false;
  Fields ops;
  c->Describe(ops);
  auto it = ops.Operations().find(operation);
  if (it == ops.Operations().end()) return false;
  call = it->second;
  return true;
}

void Binding::Forget() {
  object = nullptr;
  call = {};
}

std::vector<Binding> Binding::ParseList(const JsonReader& reader, const char* key) {
  std::vector<Binding> out;
  for (const std::string& text : reader.Strings(key)) {
    const auto slash = text.rfind('/');
    // Searching from the last slash lets the path contain dots: "A/B.x/Door.Open" splits into
    // "A/B.x", "Door" and "Open".
    const auto dot = text.find('.', slash == std::string::npos ? 0 : slash);
    if (slash == std::string::npos || slash == 0 || dot == std::string::npos ||
        dot == slash + 1 || dot + 1 == text.size())
      reader.Fail(key, "'" + text + "' is not Object/Class.Operation");
    Binding b;
    b.text = text;
    b.objectPath = text.substr(0, slash);
    b.className = text.substr(slash + 1, dot - slash - 1);
    b.operation = text.substr(dot + 1);
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace sky
