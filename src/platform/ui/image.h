#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

// A screen-space picture filling its object's rectangle: a pixel-art frame ("sheet:frame"), or
// a plain colour when no image is named (panels, the fade overlay).
class Image : public Part {
 public:
  // The kind of the "image" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"image": "ui:panel", "color": [r, g, b, a]}.
  static std::unique_ptr<Image> Load(const nlohmann::json& part, const std::string& where);

  const std::string& Picture() const { return image_; }
  void SetPicture(std::string image) { image_ = std::move(image); }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }

 private:
  std::string image_;
  Color color_;
};

}  // namespace sky
