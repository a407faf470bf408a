#pragma once
#include <functional>
#include <vector>

#include "platform/base/vector2.h"
#include "platform/replay/replay.h"

namespace sky {

// One press, move or release of the primary pointer, at its own position.
using PointerEvent = ReplayEvent;

// The primary pointer (first touch or left mouse button) as the game reads it in a frame: the
// events fed since the last frame, in order and each at its own position, so that a press and
// its release in one frame, or two taps in one frame, stay apart. Also the frame's summary:
// pressed this frame, released this frame, held at its end, and the last position, in screen
// pixels with the origin at the bottom left. The window or the simulator feeds it between frames.
class Input {
 public:
  // The frame's events in the order they were fed (a release without a press before it is
  // none); empty while withheld.
  const std::vector<PointerEvent>& Events() const;
  bool PointerPressed() const { return pressed_ && !withheld_; }
  bool PointerReleased() const { return released_ && !withheld_; }
  bool PointerHeld() const { return held_ && !withheld_; }
  Vector2 PointerPosition() const { return position_; }

  // Feeding, between frames.
  void Press(Vector2 position);
  void Move(Vector2 position);
  void Release(Vector2 position);
  // Hears every event fed, as it is fed (the engine records runs from it).
  void SetObserver(std::function<void(const ReplayEvent&)> observer) { observer_ = std::move(observer); }
  // Called by the engine after a frame: the events and the pressed/released edges last one frame.
  void EndFrame();
  // The game reads no pointer for the rest of this frame (something covers the scene).
  void Withhold() { withheld_ = true; }

 private:
  bool pressed_ = false;
  bool released_ = false;
  bool held_ = false;
  bool withheld_ = false;
  Vector2 position_;
  std::vector<PointerEvent> events_;
  std::function<void(const ReplayEvent&)> observer_;
};

}  // namespace sky
