#pragma once
#include "platform/base/vector2.h"

namespace sky {

// The largest rectangle of the game screen's proportions that fits an output, centred; the
// rest of the output is the black bars.
struct Letterbox {
  float x = 0, y = 0, w = 0, h = 0;

  // `screen` gives the proportions (the game's --screen size); the output is in any unit
  // (window points for pointer events, pixels for drawing).
  static Letterbox Fit(float outputWidth, float outputHeight, Vector2 screen);
  // The same box snapped to whole output pixels, for a renderer viewport.
  Letterbox Snapped() const;
};

}  // namespace sky
