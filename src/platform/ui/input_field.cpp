#include "platform/ui/input_field.h"

#include "platform/core/json_reader.h"

namespace sky {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::unique_ptr<InputField> InputField::Load(const nlohmann::json& part,
                                             const std::string& where) {
  JsonReader r(part, where + ", input");
  r.OnlyKeys({"text", "placeholder", "characterLimit", "onValueChanged", "onEndEdit"});
  auto f = std::make_unique<InputField>();
  f->characterLimit_ = r.Int("characterLimit", 0);
  if (f->characterLimit_ < 0) r.Fail("characterLimit", "must not be negative");
  f->SetValue(r.String("text", ""));
  f->placeholder_ = r.String("placeholder", "");
  f->onValueChanged_ = Binding::ParseList(r, "onValueChanged");
  f->onEndEdit_ = Binding::ParseList(r, "onEndEdit");
  return f;
}

size_t InputField::CountCharacters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if (!IsContinuation(c)) ++n;
  return n;
}

std::string InputField::FirstCharacters(const std::string& utf8, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(utf8[i])) && seen++ == count)
      return utf8.substr(0, i);
  }
  return utf8;
}

void InputField::SetValue(const std::string& text) {
  text_ = characterLimit_ > 0 ? FirstCharacters(text, static_cast<size_t>(characterLimit_)) : text;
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
  if (text_ != before && changed_) changed_(text_);
}

void InputField::Backspace() {
  if (text_.empty()) return;
  size_t i = text_.size() - 1;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(text_[i]))) --i;
  text_.erase(i);
  if (changed_) changed_(text_);
}

void InputField::EndEdit() {
  if (!focused_) return;
  focused_ = false;
  if (ended_) ended_(text_);
}

}  // namespace sky
