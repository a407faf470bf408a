#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

// An on-screen text (UTF-8), drawn in the pixel font inside its object's screen rectangle.
class Text : public Part {
 public:
  // The kind of the "text" of a scene file's objects.
  static const PartKind kKind;

  enum class Align { Left, Center, Right };
  // Scene file part: {"value": "", "size": 64, "color": [r, g, b, a], "align": "center",
  // "shadow": false, "outline": false}. Size is in reference pixels.
  static std::unique_ptr<Text> Load(const nlohmann::json& part, const std::string& where);

  const std::string& Value() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  float Size() const { return size_; }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  Align GetAlign() const { return align_; }
  bool Shadow() const { return shadow_; }
  bool Outline() const { return outline_; }

 private:
  std::string value_;
  float size_ = 64.0f;
  Color color_;
  Align align_ = Align::Center;
  bool shadow_ = false;
  bool outline_ = false;
};

}  // namespace sky
