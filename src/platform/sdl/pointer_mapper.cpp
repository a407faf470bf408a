/*
 * Converts between window units and screen pixels through one letterbox, fitted in the constructor
 * from the window size given there.
 */
#include "platform/sdl/pointer_mapper.h"

namespace sky {

PointerMapper::PointerMapper(Vector2 window, Vector2 screen)
    : window_(window), screen_(screen), box_(Letterbox::Fit(window.x, window.y, screen)) {}

Vector2 PointerMapper::ToScreen(float windowX, float windowY) const {
  if (box_.w <= 0 || box_.h <= 0) return {};
  const float fx = (windowX - box_.x) / box_.w;
  const float fy = (windowY - box_.y) / box_.h;
  // Y flips here: a quarter of the way down the box is 75 on a 100-high screen.
  return {fx * screen_.x, (1.0f - fy) * screen_.y};
}

Vector2 PointerMapper::FromTouch(float fractionX, float fractionY) const {
  return ToScreen(fractionX * window_.x, fractionY * window_.y);
}

Vector2 PointerMapper::FromMouse(int windowX, int windowY) const {
  return ToScreen(static_cast<float>(windowX) + 0.5f, static_cast<float>(windowY) + 0.5f);
}

Letterbox PointerMapper::ToWindow(float x, float y, float w, float h) const {
  if (screen_.x <= 0 || screen_.y <= 0) return {};
  const float kx = box_.w / screen_.x;
  const float ky = box_.h / screen_.y;
  // The top edge is y + h: on that screen, y 10 and h 20 give 70 before scaling.
  return {box_.x + x * kx, box_.y + (screen_.y - y - h) * ky, w * kx, h * ky};
}

}  // namespace sky
