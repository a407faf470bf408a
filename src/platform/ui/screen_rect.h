#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

class SceneObject;

// A rectangle in screen pixels, origin bottom left.
struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vector2 Centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

// Places a screen-space (canvas) object. Layout is authored against a 1080x1920 reference
// screen: `anchor` is a point of the parent's rectangle (0..1; the stage for top-level
// objects), `position` the offset of the rectangle's centre from it and `size` its size, both
// in reference pixels scaled by the canvas factor min(W/1080, H/1920). The object's local
// position and scale also apply (offset in reference pixels, size multiplier), so animation
// and code can move canvas objects like any other.
//
// The stage is the screen, or on a screen wider than 9:16 its centred 9:16 column: the canvas
// is laid out in it and seen only there, so a screen that slid aside is gone on any shape. A
// rectangle with `"fill": true` (a dimming or fading overlay) covers the whole screen instead.
class ScreenRect : public Part {
 public:
  // The kind of the "rect" of a scene file's objects.
  static const PartKind kKind;

  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;

  // Scene file part: {"anchor": [0.5, 0.5], "size": [w, h], "fill": false}; `position` is the
  // object's own.
  static std::unique_ptr<ScreenRect> Load(const nlohmann::json& part, const std::string& where);

  Vector2 Anchor() const { return anchor_; }
  Vector2 Size() const { return size_; }
  void SetSize(Vector2 size) { size_ = size; }
  bool Fill() const { return fill_; }

  // The stage's rectangle on a screen of `screen` pixels.
  static PixelRect Stage(Vector2 screen);

  static float CanvasScale(Vector2 screen);
  // The object's own scale times its canvas parents': a scaled panel scales what it holds.
  static Vector2 ChainScale(const SceneObject& object);
  // The object's rectangle on a screen of `screen` pixels.
  static PixelRect Resolve(const SceneObject& object, Vector2 screen);

 private:
  Vector2 anchor_{0.5f, 0.5f};
  Vector2 size_{100.0f, 100.0f};
  bool fill_ = false;
};

}  // namespace sky
