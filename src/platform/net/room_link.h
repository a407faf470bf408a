#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/room_message.h"

namespace sky {

// A client's connection to a room server: over ENet to a server anywhere, or into the
// in-process network. Used from the main thread only.
class RoomLink {
 public:
  enum class State { Connecting, Open, Closed };
  struct Packet {
    RoomChannel channel = RoomChannel::Reliable;
    std::vector<uint8_t> bytes;
  };

  virtual ~RoomLink() = default;
  // Queued until the connection is open; dropped once it is closed.
  virtual void Send(RoomChannel channel, std::vector<uint8_t> bytes) = 0;
  // What has arrived since the last call, in order.
  virtual std::vector<Packet> Receive() = 0;
  virtual State GetState() const = 0;
  virtual void Close() = 0;
};

}  // namespace sky
