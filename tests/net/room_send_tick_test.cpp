// The room server's send tick over real ENet on loopback: what waits in a peer's queue goes out
// whole, in order, packed together, within a pass of its tick, and before a close.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "protocol/room_codec.h"
#include "servers/rooms/enet_room_host.h"

namespace sky::test {
namespace {

using Clock = std::chrono::steady_clock;

// A bare client on an ENet host of its own, serviced only when the test says so, so that the
// test decides when traffic moves. It keeps what it hears and the datagrams that brought it.
class BareClient {
 public:
  explicit BareClient(uint16_t port) : host_(enet_host_create(nullptr, 1, kRoomChannelCount, 0, 0)) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, kRoomChannelCount, 0);
  }
  ~BareClient() {
    enet_peer_reset(peer_);
    enet_host_destroy(host_);
  }
  // Flushed at once, one datagram each, unless `flush` is false.
  void Send(const RoomMessage& m, bool flush = true) {
    const bool stream = std::holds_alternative<StreamMsg>(m);
    SendBytes(EncodeRoomMessage(m), !stream, flush);
  }
  void SendBytes(const std::vector<uint8_t>& bytes, bool reliable, bool flush) {
    ENetPacket* p =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, reliable ? 0 : 1, p);
    if (flush) enet_host_flush(host_);
  }
  void Service() {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      const DecodeResult r = DecodeRoomMessage(e.packet->data, e.packet->dataLength);
      enet_packet_destroy(e.packet);
      if (auto* m = std::get_if<RoomMessage>(&r)) heard.push_back(*m);
    }
  }
  uint32_t Datagrams() const { return host_->totalReceivedPackets; }
  // The methods of the calls heard, in order.
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const RoomMessage& m : heard)
      if (auto* c = std::get_if<CalledMsg>(&m)) out.push_back(c->method);
    return out;
  }
  template <class M>
  bool Heard() const {
    for (const RoomMessage& m : heard)
      if (std::holds_alternative<M>(m)) return true;
    return false;
  }

  bool connected = false;
  bool disconnected = false;
  std::vector<RoomMessage> heard;

 private:
  ENetHost* host_;
  ENetPeer* peer_;
};

class RoomSendTickTest : public ::testing::Test {
 protected:
  static RoomLimits Limits(int sendTickMs) {
    RoomLimits limits;
    limits.sendTickMs = sendTickMs;
    return limits;
  }
  void Start(int sendTickMs) {
    host = std::make_unique<EnetRoomHost>(Limits(sendTickMs));
    ASSERT_TRUE(host->Listen("127.0.0.1", 0));
  }
  // Services the server and the clients until `done`, for at most ten seconds.
  bool Until(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      host->Service(1);
      for (BareClient* c : clients) c->Service();
      if (done()) return true;
    }
    return false;
  }
  // A client in room "r", with its object made.
  BareClient& InRoom(BareClient& c, int64_t object) {
    clients.push_back(&c);
    EXPECT_TRUE(Until([&] { return c.connected; }));
    c.Send(HelloMsg{"skyhop", "1"});
    c.Send(JoinOrCreateMsg{"r", {2, false, true}});
    EXPECT_TRUE(Until([&] { return c.Heard<JoinedMsg>(); }));
    c.Send(InstantiateMsg{object, "Player", 0, 0});
    return c;
  }

  std::unique_ptr<EnetRoomHost> host;
  std::vector<BareClient*> clients;
};

TEST_F(RoomSendTickTest, ATicksMessagesArriveWholeInOrderAndPackedTogether) {
  // A long tick, so that messages sent one datagram each by the sender share the ticks.
  Start(100);
  BareClient a(host->Port()), b(host->Port());
  InRoom(a, 1000001);
  InRoom(b, 2000001);
  ASSERT_TRUE(Until([&] { return a.Heard<ObjectCreatedMsg>() && b.Heard<ObjectCreatedMsg>(); }));
  b.heard.clear();
  const uint32_t datagramsBefore = b.Datagrams();
  std::vector<std::string> sent;
  constexpr int kCalls = 60;
  // The server takes each datagram in a pass of its own, as it does when traffic trickles in.
  for (int i = 0; i < kCalls; ++i) {
    sent.push_back("c" + std::to_string(i));
    a.Send(CallMsg{1000001, sent.back(), {}});
    host->Service(0);
    a.Send(StreamMsg{1000001, {static_cast<float>(i)}});
    host->Service(0);
    b.Service();
  }
  ASSERT_TRUE(Until([&] { return b.Calls().size() == sent.size(); })) << b.Calls().size();
  EXPECT_EQ(b.Calls(), sent);
  // Streams are unreliable: some may be lost, but never one older after a newer.
  float last = -1;
  int streams = 0;
  for (const RoomMessage& m : b.heard)
    if (auto* s = std::get_if<StreamMsg>(&m)) {
      EXPECT_GT(s->values.at(0), last);
      last = s->values.at(0);
      ++streams;
    }
  EXPECT_GT(streams, 0);
  // 120 messages came one datagram a pass; they went out on a few ticks' worth of datagrams
  // (sent after every pass, they would take about one each).
  EXPECT_LT(b.Datagrams() - datagramsBefore, static_cast<uint32_t>(kCalls));
}

TEST_F(RoomSendTickTest, AQueuedMessageGoesOutAtItsTickWithoutFurtherTraffic) {
  Start(20);
  BareClient a(host->Port()), b(host->Port());
  InRoom(a, 1000001);
  InRoom(b, 2000001);
  ASSERT_TRUE(Until([&] { return a.Heard<ObjectCreatedMsg>() && b.Heard<ObjectCreatedMsg>(); }));
  a.Send(CallMsg{1000001, "late", {}});
  // Nothing else moves while the server waits (the clients are serviced only between its
  // passes), so a pass that waited for traffic rather than for the tick would sit out its whole
  // timeout of 20 s.
  const auto start = Clock::now();
  bool arrived = false;
  for (int pass = 0; pass < 4 && !arrived; ++pass) {
    host->Service(20000);
    b.Service();
    const std::vector<std::string> calls = b.Calls();
    arrived = !calls.empty() && calls.back() == "late";
  }
  EXPECT_TRUE(arrived);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
}

TEST_F(RoomSendTickTest, AClosedPeerGetsWhatWasQueuedForItThenTheReason) {
  for (int tick : {0, 100}) {
    SCOPED_TRACE(tick);
    Start(tick);
    clients.clear();
    BareClient a(host->Port());
    clients.push_back(&a);
    ASSERT_TRUE(Until([&] { return a.connected; }));
    // One datagram: the answers to the first two are queued when the third closes the peer.
    a.Send(HelloMsg{"skyhop", "1"}, false);
    a.Send(JoinOrCreateMsg{"r", {2, false, true}}, false);
    a.SendBytes({0x93, 0x01, 0xdb, 0xff, 0xff, 0xff, 0xff}, true, true);
    ASSERT_TRUE(Until([&] { return a.disconnected; }));
    ASSERT_EQ(a.heard.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<WelcomeMsg>(a.heard[0]));
    EXPECT_TRUE(std::holds_alternative<JoinedMsg>(a.heard[1]));
    ASSERT_TRUE(std::holds_alternative<ClosedMsg>(a.heard[2]));
    EXPECT_EQ(std::get<ClosedMsg>(a.heard[2]).reason.rfind("malformed message", 0), 0u);
    host.reset();
  }
}

}  // namespace
}  // namespace sky::test
