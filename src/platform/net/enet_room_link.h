#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/room_link.h"

namespace sky {

// A connection to a room server over ENet, serviced on a network thread of its own; the main
// thread only queues packets and takes what arrived. Closing never waits for the server: the
// thread sends what was queued and a goodbye, waits for its acknowledgement (at most the
// goodbye time) and ends on its own, in EnetGoodbyes.
class EnetRoomLink : public RoomLink {
 public:
  static constexpr double kGoodbyeSeconds = 0.5;

  // `from`: the local address to send from (default: the one the system picks).
  EnetRoomLink(const std::string& host, uint16_t port, const std::string& from = "",
               double goodbyeSeconds = kGoodbyeSeconds);
  ~EnetRoomLink() override;

  void Send(RoomChannel channel, std::vector<uint8_t> bytes) override;
  std::vector<Packet> Receive() override;
  State GetState() const override;
  void Close() override;

 private:
  // What the network thread shares with the link; it outlives the link while the goodbye goes.
  struct Wire {
    std::atomic<State> state{State::Connecting};
    std::atomic<bool> closing{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::vector<Packet> outgoing;
    std::vector<Packet> incoming;
  };
  static void Run(const std::shared_ptr<Wire>& wire, const std::string& host, uint16_t port,
                  const std::string& from, double goodbyeSeconds);

  std::shared_ptr<Wire> wire_ = std::make_shared<Wire>();
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace sky
