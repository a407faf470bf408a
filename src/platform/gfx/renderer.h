#pragma once

namespace sky {

class Engine;

// Draws the running scenes at the end of a frame (the SDL window, or a picture of a headless
// frame). Headless runs without pictures have none.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Render(Engine& engine) = 0;
};

}  // namespace sky
