/*
 * Keeps a slider's value within its range and converts between pointer, handle and value. DragTo
 * goes through SetValue, which calls the notifier on a real change; Load and SetValueWithoutNotify
 * store a clamped value silently.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/base/json_reader.h"

namespace sky {

const PartKind Slider::kKind{{.key = "slider", .order = 80, .read = &PartKind::ReadByLoad<Slider>, .screenSpace = true}};

std::unique_ptr<Slider> Slider::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", slider");
  r.OnlyKeys({"min", "max", "value", "wholeNumbers", "onValueChanged"});
  auto s = std::make_unique<Slider>();
  s->min_ = r.Float("min", 0.0f);
  s->max_ = r.Float("max", 1.0f);
  // std::clamp requires min not above max, so this comes before the first Clamp.
  if (s->max_ < s->min_) r.Fail("max", "must not be less than min");
  s->wholeNumbers_ = r.Bool("wholeNumbers", false);
  s->value_ = s->Clamp(r.Float("value", s->min_));
  s->onValueChanged_ = Binding::ParseList(r, "onValueChanged");
  return s;
}

float Slider::Clamp(float value) const {
  value = std::clamp(value, min_, max_);
  return wholeNumbers_ ? std::nearbyint(value) : value;
}

void Slider::SetValue(float value) {
  value = Clamp(value);
  // Compared after clamping, so dragging on past an end does not notify again.
  if (value == value_) return;
  value_ = value;
  if (notify_) notify_(value_);
}

void Slider::SetValueWithoutNotify(float value) { value_ = Clamp(value); }

float Slider::HandleCentre(float fraction, float left, float width, float height) {
  const float side = std::min(height, width);
  return left + side * 0.5f + fraction * (width - side);
}

float Slider::FractionAt(float x, float left, float width, float height) {
  const float side = std::min(height, width);
  // Inverse of HandleCentre. With left 100, width 300 and height 50, x = 250 gives 125 / 250 =
  // 0.5. A slider no wider than its handle has no travel, hence 0 instead of a division by zero.
  return width > side ? (x - left - side * 0.5f) / (width - side) : 0.0f;
}

void Slider::DragTo(float fraction) {
  SetValue(min_ + (max_ - min_) * std::clamp(fraction, 0.0f, 1.0f));
}

}  // namespace sky
