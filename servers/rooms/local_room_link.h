/*
 * Adapts one client's end of an in-process room network to the RoomLink interface, passing the
 * peer number taken at construction with its sends, receives and state queries. The network is
 * held by reference and must outlive the link, whose destructor still disconnects through it.
 */
#pragma once
#include "servers/rooms/local_room_network.h"
#include "platform/net/room_link.h"

namespace sky {

// A connection into the in-process room network.
class LocalRoomLink : public RoomLink {
 public:
  explicit LocalRoomLink(LocalRoomNetwork& network) : network_(network), peer_(network.Connect()) {}
  ~LocalRoomLink() override { Close(); }

  void Send(RoomChannel channel, std::vector<uint8_t> bytes) override {
    if (!closed_) network_.SendToServer(peer_, channel, std::move(bytes));
  }
  std::vector<Packet> Receive() override { return network_.TakeArrived(peer_); }
  State GetState() const override {
    return closed_ || network_.IsClosed(peer_) ? State::Closed : State::Open;
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    network_.Disconnect(peer_);
  }

 private:
  LocalRoomNetwork& network_;
  PeerId peer_;
  bool closed_ = false;
};

}  // namespace sky
