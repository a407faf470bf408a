#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

// An orthographic view centred on its object: `height` world units tall, as wide as the
// screen's proportions make it.
class Camera : public Part {
 public:
  // The kind of the "camera" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"height": 10, "background": [r, g, b]}.
  static std::unique_ptr<Camera> Load(const nlohmann::json& part, const std::string& where);

  float Height() const { return height_; }
  Color Background() const { return background_; }

 private:
  float height_ = 10.0f;
  Color background_{0.5f, 0.75f, 0.95f, 1.0f};
};

}  // namespace sky
