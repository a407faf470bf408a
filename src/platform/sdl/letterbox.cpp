#include "platform/sdl/letterbox.h"

#include <algorithm>
#include <cmath>

namespace sky {

Letterbox Letterbox::Fit(float outputWidth, float outputHeight, Vector2 screen) {
  if (outputWidth <= 0 || outputHeight <= 0 || screen.x <= 0 || screen.y <= 0) return {};
  const float scale = std::min(outputWidth / screen.x, outputHeight / screen.y);
  const float w = screen.x * scale;
  const float h = screen.y * scale;
  return {(outputWidth - w) * 0.5f, (outputHeight - h) * 0.5f, w, h};
}

Letterbox Letterbox::Snapped() const {
  // Rounding the edges (not the size) keeps the box centred and inside the output.
  const float left = std::round(x);
  const float top = std::round(y);
  return {left, top, std::round(x + w) - left, std::round(y + h) - top};
}

}  // namespace sky
