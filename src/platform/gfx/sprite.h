#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

// A world-space picture: a frame of a pixel-art sheet ("sheet:frame", or "sheet" for its first
// frame), drawn at the object's position and scale, in sorting order (higher in front).
class Sprite : public Part {
 public:
  // The kind of the "sprite" of a scene file's objects.
  static const PartKind kKind;

  // Scene file part: {"image": "rabbit:idle", "flipX": false, "color": [r, g, b, a], "order": 0,
  // "repeatX": false}.
  static std::unique_ptr<Sprite> Load(const nlohmann::json& part, const std::string& where);

  const std::string& Image() const { return image_; }
  void SetImage(std::string image) { image_ = std::move(image); }
  bool FlipX() const { return flipX_; }
  void SetFlipX(bool flip) { flipX_ = flip; }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  int Order() const { return order_; }
  void SetOrder(int order) { order_ = order; }
  // Scenery (sky, mountains, ground): repeated sideways to the screen's edges however wide the
  // screen is. Everything else is seen only on the stage, the game's 9:16 column.
  bool RepeatX() const { return repeatX_; }
  void SetRepeatX(bool repeat) { repeatX_ = repeat; }

 private:
  std::string image_;
  bool flipX_ = false;
  Color color_;
  int order_ = 0;
  bool repeatX_ = false;
};

}  // namespace sky
