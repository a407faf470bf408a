#pragma once
#include <string>
#include <string_view>

#include "platform/replay/replay.h"

namespace sky {

// The replay file: a short header, then one byte a frame in the common case (the frame time
// is written only when it changes) plus nine bytes an event. A 30-second run at 60 frames a
// second takes about 2 KiB.
class ReplayCodec {
 public:
  static constexpr size_t kMaxBytes = 8u << 20;    // a 10-minute run at 240 frames a second fits
  static constexpr size_t kMaxFrames = 1u << 22;
  static constexpr size_t kMaxText = 256;
  static constexpr size_t kMaxEventsPerFrame = 0x7f;
  static constexpr size_t kMaxShared = 64;

  static std::string Encode(const Replay& replay);
  // Throws std::runtime_error naming what is wrong; trusts no length or count in the bytes.
  static Replay Decode(std::string_view bytes);
};

}  // namespace sky
