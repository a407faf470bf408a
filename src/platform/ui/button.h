#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"
#include "platform/ui/binding.h"

namespace sky {

// A screen-space control that runs its bound operations when a press that began on it is
// released on it. It shows a pressed state while held.
class Button : public Part {
 public:
  // The kind of the "button" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"onClick": ["Object/Class.Operation", ...], "interactable": true}.
  static std::unique_ptr<Button> Load(const nlohmann::json& part, const std::string& where);

  std::vector<Binding>& OnClick() { return onClick_; }
  const std::vector<Binding>& OnClick() const { return onClick_; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  bool Pressed() const { return pressed_; }
  void SetPressed(bool pressed) { pressed_ = pressed; }

 private:
  std::vector<Binding> onClick_;
  bool interactable_ = true;
  bool pressed_ = false;
};

}  // namespace sky
