// The key room cases over real ENet on loopback, against the skyhop-rooms binary.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/net/enet_room_link.h"
#include "protocol/room_codec.h"
#include "platform/net/room_service.h"
#include "room_recorder.h"
#include "room_server_process.h"

namespace sky::test {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// One client of the server: a real service over an ENet link, with a recorder listening to it. The
// link comes from a factory that captures the port, so the service can make its link when it needs
// one. The service is declared before the recorder because the recorder is built from a reference
// to it.
struct Device {
  Device(uint16_t port, std::string version = "1")
      : service([port] { return std::make_unique<EnetRoomLink>("127.0.0.1", port); }, "skyhop",
                std::move(version)),
        heard(service) {}
  RoomService service;
  RoomRecorder heard;
  Lines lines;  // everything heard so far
};

class RoomServerEnetTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on to connect to port
  // 0.
  void SetUp() override {
    ASSERT_NE(server.Port(), 0) << "the server did not say where it listens";
  }
  // Devices are held by pointer so that the reference returned here stays good when a later call
  // makes the vector grow.
  Device& NewDevice(std::string version = "1") {
    devices.push_back(std::make_unique<Device>(server.Port(), std::move(version)));
    return *devices.back();
  }
  // Services every device until `done` holds, for at most ten seconds (the whole suite runs
  // at once beside this server).
  bool Until(const std::function<bool()>& done) {
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(10)) {
      const double now = std::chrono::duration<double>(Clock::now() - start).count();
      for (auto& d : devices) {
        d->service.Service(now);
        // Take hands over only what is new, so the lines are gathered here. A wait can then find
        // something that was heard during an earlier wait.
        for (auto& l : d->heard.Take()) d->lines.push_back(l);
      }
      // The condition is tested after a full round over the devices, so it sees what this round
      // brought in.
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Keeps servicing for 200 ms whatever happens. It is for checks that something did not arrive,
  // where there is no event to wait for.
  void Settle() {
    const auto until = Clock::now() + std::chrono::milliseconds(200);
    Until([&] { return Clock::now() > until; });
  }
  static bool Heard(const Device& d, const std::string& line) {
    return std::find(d.lines.begin(), d.lines.end(), line) != d.lines.end();
  }
  // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns a reference.
  Device& Ready() {
    Device& d = NewDevice();
    d.service.Connect();
    EXPECT_TRUE(Until([&] { return d.service.IsConnectedAndReady(); }));
    return d;
  }

  // Declared before the devices, so it is destroyed after them. The short figures interval lets a
  // test see a figures line well inside the ten seconds of Until.
  RoomServerProcess server{{"--figures-every", "0.2"}};
  std::vector<std::unique_ptr<Device>> devices;
  // The two options differ only in the second field: a random search finds a room made with
  // kRandom and passes over one made with kFriend.
  static constexpr RoomOptions kRandom{2, true, true};
  static constexpr RoomOptions kFriend{2, false, true};
};

TEST_F(RoomServerEnetTest, RefusesAnotherVersionWithItsReasonAndLogsConnections) {
  Device& d = NewDevice("9");
  d.service.Connect();
  ASSERT_TRUE(Until([&] { return !d.lines.empty(); }));
  // The whole list is compared, so this also shows that the device was never told it was
  // connected.
  EXPECT_EQ(d.lines, Lines{"disconnected: protocol version 9 not served (server speaks 1)"});
  EXPECT_TRUE(Until([&] { return server.Said("peer 1 closed: protocol version 9"); }));
  EXPECT_TRUE(server.Said("peer 1 connected"));
  EXPECT_TRUE(Until([&] { return server.Said("figures: rooms 0, peers 0, messages/s"); }));
}

TEST_F(RoomServerEnetTest, RandomAndFriendBattlesMeetAndAThirdFriendIsTurnedAway) {
  Device& a = Ready();
  Device& b = Ready();
  Device& c = Ready();
  a.service.JoinRandomRoom();
  // No room exists yet, so the search fails with code 1. A full room gives code 3 further down.
  ASSERT_TRUE(Until([&] { return Heard(a, "failed 1"); }));
  a.service.CreateRoom("417", kRandom);
  ASSERT_TRUE(Until([&] { return a.service.InRoom(); }));
  b.service.JoinRandomRoom();
  ASSERT_TRUE(Until([&] { return Heard(a, "entered 2") && Heard(b, "joined 417 2"); }));
  // Exactly one of the two must be master, whichever it is.
  EXPECT_NE(a.service.IsMasterClient(), b.service.IsMasterClient());

  // A keyword room is not found by a random search, and holds two.
  a.service.LeaveRoom();
  b.service.LeaveRoom();
  ASSERT_TRUE(Until([&] { return !a.service.InRoom() && Heard(b, "left"); }));
  a.service.JoinOrCreateRoom("合言葉", kFriend);
  ASSERT_TRUE(Until([&] { return Heard(a, "joined 合言葉 1"); }));
  // The search has to come before b joins. The keyword room still has a free place now, so the
  // failure shows that it is hidden and not merely full.
  c.service.JoinRandomRoom();
  ASSERT_TRUE(Until([&] { return Heard(c, "failed 1"); }));
  b.service.JoinOrCreateRoom("合言葉", kFriend);
  ASSERT_TRUE(Until([&] { return Heard(b, "joined 合言葉 2"); }));
  c.service.JoinOrCreateRoom("合言葉", kFriend);
  ASSERT_TRUE(Until([&] { return Heard(c, "failed 3"); }));
  // The server's log line may come a moment after the answer it sent.
  EXPECT_TRUE(Until([&] { return server.Said("joined room \"合言葉\" as actor 2 (2/2)"); }));
}

TEST_F(RoomServerEnetTest, ObjectsReachLateJoinersAndOnlyTheOwnersCallsAndStreamsPass) {
  Device& a = Ready();
  Device& b = Ready();
  const RoomOptions four{4, true, true};
  a.service.CreateRoom("r", four);
  ASSERT_TRUE(Until([&] { return a.service.InRoom(); }));
  auto p1 = a.service.Instantiate("Player1", {-1, 1.085f});
  a.service.Instantiate("Scaffold", {1, 4});
  b.service.JoinOrCreateRoom("r", four);
  ASSERT_TRUE(Until([&] { return b.service.Views().size() == 2; }));
  EXPECT_EQ(b.service.Views()[0]->Name(), "Player1");
  EXPECT_EQ(b.service.Views()[1]->Name(), "Scaffold");

  p1->RPC("JumpLeft1");
  // The writer gives the same two values each time, so b can wait for one exact line however many
  // stream messages are sent.
  p1->SetStream([] { return std::vector<float>{-1, 4}; }, {});
  ASSERT_TRUE(
      Until([&] { return Heard(b, "Player1.JumpLeft1") && Heard(b, "Player1 stream -1 4"); }));

  // A bare peer in the room forges a call on a's object: the server drops it. Its next message,
  // closing the room, shows that the forgery has been handled by then.
  Device& c = Ready();
  // c must hold both objects before the forgery is sent. Otherwise its silence about Player1 would
  // prove nothing.
  c.service.JoinOrCreateRoom("r", four);
  ASSERT_TRUE(Until([&] { return c.service.Views().size() == 2; }));
  EnetRoomLink forger("127.0.0.1", server.Port());
  forger.Send(RoomChannel::Reliable, EncodeRoomMessage(HelloMsg{"skyhop", "1"}));
  // The forger is a proper member of the room, so its messages can only be dropped because the
  // object belongs to a.
  forger.Send(RoomChannel::Reliable, EncodeRoomMessage(JoinOrCreateMsg{"r", four}));
  forger.Send(RoomChannel::Reliable, EncodeRoomMessage(CallMsg{p1->Id(), "Down1"}));
  forger.Send(RoomChannel::Stream, EncodeRoomMessage(StreamMsg{p1->Id(), {9, 9}}));
  // This travels on the same channel as the forged call and so is handled after it. The forged
  // stream went on the other channel and has no such order, which is why the test also settles
  // before it checks.
  forger.Send(RoomChannel::Reliable, EncodeRoomMessage(SetOpenMsg{false}));
  ASSERT_TRUE(Until([&] { return !c.service.IsOpen(); }));
  // Ends a's own stream, so that the messages still to come run out while the test settles.
  p1->SetStream({}, {});
  Settle();  // anything still under way arrives
  EXPECT_FALSE(Heard(c, "Player1.Down1"));
  EXPECT_FALSE(Heard(b, "Player1.Down1"));
  EXPECT_FALSE(Heard(c, "Player1 stream 9 9"));
}

TEST_F(RoomServerEnetTest, AMalformedMessageClosesOnlyItsSender) {
  Device& a = Ready();
  // Room for three: a and the bad peer leave one place free, so the room is never full in this
  // test.
  a.service.CreateRoom("stay", {3, true, true});
  ASSERT_TRUE(Until([&] { return a.service.InRoom(); }));
  EnetRoomLink bad("127.0.0.1", server.Port());
  bad.Send(RoomChannel::Reliable, EncodeRoomMessage(HelloMsg{"skyhop", "1"}));
  bad.Send(RoomChannel::Reliable, EncodeRoomMessage(JoinOrCreateMsg{"stay", {3, true, true}}));
  bad.Send(RoomChannel::Reliable, {0x93, 0x01, 0xdb, 0xff, 0xff, 0xff, 0xff});
  // a is actor 1 and the bad peer joined second, so its departure is heard as player 2.
  ASSERT_TRUE(Until([&] { return Heard(a, "player left 2"); }));
  EXPECT_TRUE(Until([&] { return bad.GetState() == RoomLink::State::Closed; }));
  EXPECT_TRUE(Until([&] { return server.Said("closed: malformed message"); }));
  a.service.SetOpen(false);
  Settle();  // the server has the room closed before another peer looks for one
  Device& b = Ready();
  // a is alone in a room for three, so the search fails because the room was closed and not for
  // want of a place.
  b.service.JoinRandomRoom();
  ASSERT_TRUE(Until([&] { return Heard(b, "failed 1"); }));
  EXPECT_TRUE(a.service.InRoom());
  // Stop also joins the thread that reads the server's output, so the next check sees the complete
  // log and needs no wait.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(server.Said("skyhop-rooms stopped"));
}

}  // namespace
}  // namespace sky::test
