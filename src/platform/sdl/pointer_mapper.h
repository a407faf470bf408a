#pragma once
#include "platform/base/vector2.h"
#include "platform/sdl/letterbox.h"

namespace sky {

// Turns window coordinates (origin top left, in the units the events use) into the game's
// screen pixels (origin bottom left, the --screen size), with the letterbox bars removed, so a
// swipe measures the same on every window size. Points in the bars map outside the screen.
class PointerMapper {
 public:
  PointerMapper(Vector2 window, Vector2 screen);

  Vector2 ToScreen(float windowX, float windowY) const;
  // Touch events give fractions of the window.
  Vector2 FromTouch(float fractionX, float fractionY) const;
  // A mouse position names a pixel; its centre is half a pixel in.
  Vector2 FromMouse(int windowX, int windowY) const;
  // The other way: a screen rectangle (origin bottom left) in window units, origin top left.
  Letterbox ToWindow(float x, float y, float w, float h) const;

  const Letterbox& Box() const { return box_; }

 private:
  Vector2 window_;
  Vector2 screen_;
  Letterbox box_;
};

}  // namespace sky
