#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/room_message.h"

namespace sky {

// Transports number their peers from 1.
using PeerId = uint32_t;
inline constexpr PeerId kNoPeer = 0;

// Where the room logic's output goes: the ENet host, or the in-process network of the tests and
// the simulator.
class RoomOutbox {
 public:
  virtual ~RoomOutbox() = default;
  virtual void Send(PeerId peer, RoomChannel channel, const std::vector<uint8_t>& bytes) = 0;
  // Ends the peer's connection once what was sent to it has gone out. The logic has already
  // forgotten the peer and sent it the reason.
  virtual void Close(PeerId peer) = 0;
};

}  // namespace sky
