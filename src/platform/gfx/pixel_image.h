#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sky {

// A picture decoded from pixel-art text. Each pixel is packed 0xRRGGBBAA (the packed RGBA8888
// layout), rows stored from the top, so it can be handed to a texture upload unchanged.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgba;

  uint32_t At(int x, int y) const {
    return rgba[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

}  // namespace sky
