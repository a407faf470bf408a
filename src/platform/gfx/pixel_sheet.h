#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/pixel_image.h"

namespace sky {

// Every frame of one .pix file, in file order, with the scale the art was drawn at.
struct PixelSheet {
  struct Frame {
    std::string name;
    PixelImage image;
    // The anchor point in pixels from the frame's top-left corner (may be fractional).
    float pivotX = 0.0f;
    float pivotY = 0.0f;
  };

  int pixelsPerUnit = 16;
  std::vector<Frame> frames;

  // The frame called `name`, or nullptr.
  const Frame* Find(std::string_view name) const;
};

}  // namespace sky
