/*
 * Finds a frame by linear scan, so the first of duplicate names wins.
 */
#include "platform/gfx/pixel_sheet.h"

namespace sky {

const PixelSheet::Frame* PixelSheet::Find(std::string_view name) const {
  for (const Frame& frame : frames) {
    if (frame.name == name) return &frame;
  }
  return nullptr;
}

}  // namespace sky
