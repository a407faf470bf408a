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

// A horizontal slider between min and max. A change of its value (by dragging or by code)
// notifies its bound operations with the new value.
class Slider : public Part {
 public:
  // The kind of the "slider" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"min": 0, "max": 1, "value": 0, "wholeNumbers": false,
  // "onValueChanged": ["Object/Class.Operation"]}.
  static std::unique_ptr<Slider> Load(const nlohmann::json& part, const std::string& where);

  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }
  // Clamps (and rounds for whole numbers); notifies when the value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // The value for a pointer at `fraction` (0..1) of the slider's width.
  // The handle is a square as tall as the slider that travels inside its rectangle, so it
  // never sticks out past the track's ends: its centre for a fraction of the range, and the
  // fraction for a pointer at x (unclamped), from the rectangle's left, width and height.
  static float HandleCentre(float fraction, float left, float width, float height);
  static float FractionAt(float x, float left, float width, float height);
  void DragTo(float fraction);

  std::vector<Binding>& OnValueChanged() { return onValueChanged_; }
  // Set by the engine: runs the bindings with the new value.
  void SetNotifier(std::function<void(float)> notify) { notify_ = std::move(notify); }

 private:
  float Clamp(float value) const;
  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
  bool wholeNumbers_ = false;
  std::vector<Binding> onValueChanged_;
  std::function<void(float)> notify_;
};

}  // namespace sky
