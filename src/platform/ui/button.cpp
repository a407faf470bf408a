/*
 * Builds a button part from its scene JSON; the bindings come out as parsed names with no object
 * yet, and a button is interactable unless told otherwise.
 */
#include "platform/ui/button.h"

#include "platform/base/json_reader.h"

namespace sky {

const PartKind Button::kKind{{.key = "button", .order = 70, .read = &PartKind::ReadByLoad<Button>, .screenSpace = true}};

std::unique_ptr<Button> Button::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", button");
  r.OnlyKeys({"onClick", "interactable"});
  auto b = std::make_unique<Button>();
  b->onClick_ = Binding::ParseList(r, "onClick");
  b->interactable_ = r.Bool("interactable", true);
  return b;
}

}  // namespace sky
