#pragma once

namespace sky {

// Frames recorded earlier, played in the window instead of the clock's and the player's: each
// call feeds the next frame's pointer events to the engine and gives its frame time.
class FrameFeed {
 public:
  virtual ~FrameFeed() = default;
  // False once every frame has been played.
  virtual bool Next(float& dt) = 0;
};

}  // namespace sky
