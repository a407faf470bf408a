#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/room_link.h"

namespace sky {

// A connection to a room server over ENet, serviced on a network thread of its own; the main
// thread only queues packets and takes what arrived.
class EnetRoomLink : public RoomLink {
 public:
  // `from`: the local address to send from (default: the one the system picks).
  EnetRoomLink(const std::string& host, uint16_t port, const std::string& from = "");
  ~EnetRoomLink() override;

  void Send(RoomChannel channel, std::vector<uint8_t> bytes) override;
  std::vector<Packet> Receive() override;
  State GetState() const override { return state_; }
  void Close() override;

 private:
  void Run(std::string host, uint16_t port, std::string from);

  std::atomic<State> state_{State::Connecting};
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::vector<Packet> outgoing_;
  std::vector<Packet> incoming_;
  std::thread thread_;
};

}  // namespace sky
