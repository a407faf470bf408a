// Closing an ENet link to a server that does not answer: the caller's Close (the game's main
// thread following a redirect or leaving) returns while the link's own thread is still saying
// goodbye, what was queued before it still reaches the server, and the thread ends by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "platform/net/enet_goodbyes.h"
#include "platform/net/enet_init.h"
#include "platform/net/enet_room_link.h"

namespace sky::test {
namespace {

bool Until(const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A bare ENet host on loopback standing for a server; it answers only while the test services it.
class SilentServer {
 public:
  SilentServer() {
    EnsureEnetStarted();
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    host_ = enet_host_create(&address, 4, kRoomChannelCount, 0, 0);
  }
  ~SilentServer() {
    if (host_) enet_host_destroy(host_);
  }
  uint16_t Port() const { return host_ ? host_->address.port : 0; }
  // One pass of servicing: every event that has arrived, as "connect", "receive N" (bytes) or
  // "disconnect".
  void Service(std::vector<std::string>& heard) {
    ENetEvent event;
    while (enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) heard.push_back("connect");
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) heard.push_back("disconnect");
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        heard.push_back("receive " + std::to_string(event.packet->dataLength));
        enet_packet_destroy(event.packet);
      }
    }
  }
  void Gone() {
    enet_host_destroy(host_);
    host_ = nullptr;
  }

 private:
  ENetHost* host_ = nullptr;
};

// A link open to `server`, which is serviced until then and not after.
std::unique_ptr<EnetRoomLink> OpenTo(SilentServer& server, std::vector<std::string>& heard,
                                     double goodbyeSeconds) {
  auto link = std::make_unique<EnetRoomLink>("127.0.0.1", server.Port(), "", goodbyeSeconds);
  EXPECT_TRUE(Until([&] {
    server.Service(heard);
    return link->GetState() == RoomLink::State::Open;
  }));
  return link;
}

TEST(EnetRoomLinkTest, ClosingReturnsWhileTheLinksThreadWaitsForTheServersAnswer) {
  ASSERT_TRUE(Until([] { return EnetGoodbyes::Instance().UnderWay() == 0; }));
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  std::vector<std::string> heard;
  // A goodbye time far past the test's: only the server's answer (or ENet's own give-up, 3 s
  // at the least without an answer) can end this goodbye.
  auto link = OpenTo(server, heard, 600);
  ASSERT_EQ(link->GetState(), RoomLink::State::Open);
  link->Send(RoomChannel::Reliable, std::vector<uint8_t>(7, 1));
  link->Close();
  EXPECT_EQ(link->GetState(), RoomLink::State::Closed);
  link->Send(RoomChannel::Reliable, std::vector<uint8_t>(9, 1));  // dropped: the link is closed
  link.reset();
  // The server has not been serviced since: had Close waited for its answer, the goodbye would
  // be over (or would never have let Close return).
  EXPECT_EQ(EnetGoodbyes::Instance().UnderWay(), 1);

  // The server answers again: it gets what was queued before the close, then the goodbye, and
  // its acknowledgement ends the link's thread.
  ASSERT_TRUE(Until([&] {
    server.Service(heard);
    return EnetGoodbyes::Instance().UnderWay() == 0;
  }));
  EXPECT_EQ(heard, (std::vector<std::string>{"connect", "receive 7", "disconnect"}));
}

TEST(EnetRoomLinkTest, AGoodbyeToAServerThatIsGoneEndsAtItsBound) {
  ASSERT_TRUE(Until([] { return EnetGoodbyes::Instance().UnderWay() == 0; }));
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  std::vector<std::string> heard;
  auto link = OpenTo(server, heard, EnetRoomLink::kGoodbyeSeconds);
  ASSERT_EQ(link->GetState(), RoomLink::State::Open);
  server.Gone();
  link.reset();  // closes
  EXPECT_TRUE(Until([] { return EnetGoodbyes::Instance().UnderWay() == 0; }));
}

}  // namespace
}  // namespace sky::test
