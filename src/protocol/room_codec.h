#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "protocol/room_message.h"

namespace sky {

// The wire form of RoomMessage: one msgpack array [kind, fields...]. The decoder trusts nothing
// of its input: msgpack's own limits bound every length and count before anything is allocated,
// and each kind must have exactly its fields with their types; numbers must be finite.
struct RoomCodecLimits {
  size_t maxBytes = 1024;
  size_t maxString = 256;  // bytes of one string
  size_t maxArray = 64;    // elements of one array (stream values, actors of a room)
};

struct DecodeError {
  std::string reason;
};
using DecodeResult = std::variant<RoomMessage, DecodeError>;

std::vector<uint8_t> EncodeRoomMessage(const RoomMessage& message);
DecodeResult DecodeRoomMessage(const uint8_t* data, size_t size,
                               const RoomCodecLimits& limits = {});

}  // namespace sky
