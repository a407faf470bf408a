// libFuzzer target: arbitrary bytes as the messages of three peers to the room server. Every
// chunk goes through the decoder (what it accepts must encode and decode to the same message)
// and then into the room logic, which must neither crash nor trust anything it was told.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "protocol/room_codec.h"
#include "servers/rooms/room_logic.h"

namespace {

struct NullOutbox : sky::RoomOutbox {
  void Send(sky::PeerId, sky::RoomChannel, const std::vector<uint8_t>& bytes) override {
    // What the server says must itself be readable.
    const sky::DecodeResult r =
        sky::DecodeRoomMessage(bytes.data(), bytes.size(), {65536, 65536, 65536});
    if (!std::holds_alternative<sky::RoomMessage>(r)) std::abort();
  }
  void Close(sky::PeerId) override {}
};

void CheckRoundTrip(const uint8_t* data, size_t size) {
  const sky::DecodeResult r = sky::DecodeRoomMessage(data, size);
  const auto* message = std::get_if<sky::RoomMessage>(&r);
  if (!message) return;
  const std::vector<uint8_t> again = sky::EncodeRoomMessage(*message);
  const sky::DecodeResult back = sky::DecodeRoomMessage(again.data(), again.size());
  const auto* same = std::get_if<sky::RoomMessage>(&back);
  if (!same || !(*same == *message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullOutbox outbox;
  sky::RoomLimits limits;
  limits.maxObjectsPerRoom = 8;
  sky::RoomLogic logic(limits, outbox);
  double now = 0;
  for (sky::PeerId p = 1; p <= 3; ++p) logic.Connected(p, now);
  // Chunks: [peer and channel][length][bytes...]; the three peers greet first so that the
  // fuzzer reaches the rooms.
  const std::vector<uint8_t> hello = sky::EncodeRoomMessage(sky::HelloMsg{"skyhop", "1"});
  for (sky::PeerId p = 1; p <= 3; ++p)
    logic.Received(p, sky::RoomChannel::Reliable, hello.data(), hello.size(), now);
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t head = data[at];
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    const uint8_t* chunk = data + at + 2;
    at += 2 + length;
    CheckRoundTrip(chunk, length);
    const sky::PeerId peer = 1 + head % 3;
    const auto channel = (head & 0x80) ? sky::RoomChannel::Stream : sky::RoomChannel::Reliable;
    if ((head & 0x40) && head % 7 == 0) logic.Disconnected(peer);
    now += 0.01;
    logic.Received(peer, channel, chunk, length, now);
    logic.Tick(now);
  }
  return 0;
}
