#pragma once
// A bare protocol client of the in-process room network: sends messages, keeps what it hears.
#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "servers/rooms/local_room_network.h"
#include "protocol/room_codec.h"

namespace sky::test {

class RoomTestPeer {
 public:
  RoomTestPeer(LocalRoomNetwork& net, bool greet = true) : net_(net), id_(net.Connect()) {
    if (greet) Send(HelloMsg{"skyhop", "1"});
  }
  PeerId Id() const { return id_; }
  void Send(const RoomMessage& m) {
    const RoomChannel channel =
        std::holds_alternative<StreamMsg>(m) ? RoomChannel::Stream : RoomChannel::Reliable;
    SendBytes(channel, EncodeRoomMessage(m));
  }
  void SendBytes(RoomChannel channel, std::vector<uint8_t> bytes) {
    net_.SendToServer(id_, channel, std::move(bytes));
  }

  // Everything heard since the last call.
  std::vector<RoomMessage> Heard() {
    std::vector<RoomMessage> out;
    for (auto& p : net_.TakeArrived(id_)) {
      DecodeResult r = DecodeRoomMessage(p.bytes.data(), p.bytes.size());
      EXPECT_TRUE(std::holds_alternative<RoomMessage>(r));
      if (auto* m = std::get_if<RoomMessage>(&r)) out.push_back(*m);
    }
    return out;
  }
  // The only message of kind M heard since the last call (fails the test otherwise).
  template <class M>
  M Only() {
    std::vector<M> found;
    for (auto& m : Heard())
      if (auto* x = std::get_if<M>(&m)) found.push_back(*x);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? M{} : found.front();
  }
  bool Closed() const { return net_.IsClosed(id_); }

 private:
  LocalRoomNetwork& net_;
  PeerId id_;
};

}  // namespace sky::test
