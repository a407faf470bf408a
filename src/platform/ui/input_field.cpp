/*
 * Loads a text field and applies edits to it. Typing goes through SetValue, so the character limit
 * holds for typed, loaded and assigned text alike, while the notifiers are called from the editing
 * methods only.
 */
#include "platform/ui/input_field.h"

#include "platform/base/json_reader.h"
#include "platform/base/utf8_text.h"

namespace sky {

const PartKind InputField::kKind{{.key = "input", .order = 90, .read = &PartKind::ReadByLoad<InputField>, .screenSpace = true}};

std::unique_ptr<InputField> InputField::Load(const nlohmann::json& part,
                                             const std::string& where) {
  JsonReader r(part, where + ", input");
  r.OnlyKeys({"text", "placeholder", "characterLimit", "onValueChanged", "onEndEdit"});
  auto f = std::make_unique<InputField>();
  f->characterLimit_ = r.Int("characterLimit", 0);
  // Checked here because SetValue takes anything not above zero as no limit; the limit must also
  // be set before the text is cut to it.
  if (f->characterLimit_ < 0) r.Fail("characterLimit", "must not be negative");
  f->SetValue(r.String("text", ""));
  f->placeholder_ = r.String("placeholder", "");
  f->onValueChanged_ = Binding::ParseList(r, "onValueChanged");
  f->onEndEdit_ = Binding::ParseList(r, "onEndEdit");
  return f;
}

void InputField::SetValue(const std::string& text) {
  text_ = characterLimit_ > 0 ? std::string(Utf8Text::First(text, static_cast<size_t>(characterLimit_))) : text;
}

void InputField::SetNotifiers(std::function<void(const std::string&)> changed,
                              std::function<void(const std::string&)> ended) {
  changed_ = std::move(changed);
  ended_ = std::move(ended);
}

void InputField::Focus() { focused_ = true; }

void InputField::Type(const std::string& utf8) {
  const std::string before = text_;
  SetValue(text_ + utf8);
  // Text typed at the limit is cut off again, leaving the value unchanged and nothing to announce.
  if (text_ != before && changed_) changed_(text_);
}

void InputField::Backspace() {
  if (text_.empty()) return;
  // Shrinks by one whole character, which may be several bytes.
  text_.resize(Utf8Text::WithoutLast(text_).size());
  if (changed_) changed_(text_);
}

void InputField::EndEdit() {
  // Ends an edit once per Focus; a repeated call announces nothing.
  if (!focused_) return;
  focused_ = false;
  if (ended_) ended_(text_);
}

}  // namespace sky
