#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"
#include "platform/ui/binding.h"

namespace sky {

// A one-line text entry. Typing changes the text (within the character limit, counted in
// characters, not bytes) and notifies onValueChanged; ending the edit notifies onEndEdit.
class InputField : public Part {
 public:
  // The kind of the "input" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"text": "", "placeholder": "", "characterLimit": 0,
  // "onValueChanged": [...], "onEndEdit": [...]}. A limit of 0 means none.
  static std::unique_ptr<InputField> Load(const nlohmann::json& part, const std::string& where);

  const std::string& Value() const { return text_; }
  // Sets the text (cut to the limit) without notifying, as code does.
  void SetValue(const std::string& text);
  const std::string& Placeholder() const { return placeholder_; }
  int CharacterLimit() const { return characterLimit_; }
  bool Focused() const { return focused_; }

  // Editing, as the window or the simulator drive it.
  void Focus();
  void Type(const std::string& utf8);
  void Backspace();
  void EndEdit();

  std::vector<Binding>& OnValueChanged() { return onValueChanged_; }
  std::vector<Binding>& OnEndEdit() { return onEndEdit_; }
  void SetNotifiers(std::function<void(const std::string&)> changed,
                    std::function<void(const std::string&)> ended);

 private:
  std::string text_;
  std::string placeholder_;
  int characterLimit_ = 0;
  bool focused_ = false;
  std::vector<Binding> onValueChanged_;
  std::vector<Binding> onEndEdit_;
  std::function<void(const std::string&)> changed_;
  std::function<void(const std::string&)> ended_;
};

}  // namespace sky
