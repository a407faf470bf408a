// The room service client against the in-process room network.
#include <gtest/gtest.h>

#include <memory>

#include "servers/rooms/local_room_link.h"
#include "servers/rooms/local_room_network.h"
#include "platform/net/room_service.h"
#include "room_recorder.h"

namespace sky::test {
namespace {

using Lines = std::vector<std::string>;

// One client whose links attach to the in-process network instead of a socket. The factory
// captures the network by reference, so the network has to outlive the device; the fixture sees to
// this by declaring it first.
struct Device {
  explicit Device(LocalRoomNetwork& net, std::string version = "1")
      : service([&net] { return std::make_unique<LocalRoomLink>(net); }, "skyhop",
                std::move(version)),
        heard(service) {}
  RoomService service;
  RoomRecorder heard;
};

class RoomServiceTest : public ::testing::Test {
 protected:
  // One frame of every device: the network delivers, then each device services its link.
  void Frame(double dt = 1.0 / 60.0) {
    // Time is a plain number moved on by each frame, so the tests do not depend on the real clock.
    // The network advances before the devices are serviced, so what it delivers can be handled in
    // the same frame.
    now += dt;
    net.Advance(now);
    for (Device* d : devices) d->service.Service(now);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  Device& NewDevice(std::string version = "1") {
    // The owning list keeps each device at a fixed address, and the list of plain pointers is what
    // Frame goes through.
    owned.push_back(std::make_unique<Device>(net, std::move(version)));
    devices.push_back(owned.back().get());
    return *owned.back();
  }
  Device& Ready() {
    Device& d = NewDevice();
    EXPECT_TRUE(d.service.Connect());
    // The tests allow two frames for a request and its answer to get through.
    Frames(2);
    // Taking the line also empties the recorder, so a test that starts from here can compare exact
    // lists without "connected" in them.
    EXPECT_EQ(d.heard.Take(), Lines{"connected"});
    return d;
  }

  // a opens room "r", then b's random search finds it.
  void Meet(Device& a, Device& b) {
    // Nothing is taken from the recorders here, so a test that uses Meet must clear them before it
    // counts lines.
    a.service.CreateRoom("r", kTwo);
    Frames(2);
    b.service.JoinRandomRoom();
    Frames(2);
  }

  static constexpr RoomOptions kTwo{2, true, true};
  double now = 0;
  LocalRoomNetwork net;
  std::vector<std::unique_ptr<Device>> owned;
  std::vector<Device*> devices;
};

TEST_F(RoomServiceTest, RequestsAreRefusedUntilTheConnectionIsReadyAndConnectOnlyOnce) {
  Device& d = NewDevice();
  EXPECT_FALSE(d.service.JoinRandomRoom());
  EXPECT_TRUE(d.service.Connect());
  // The first try is still under way, so a second is refused. It is refused again below, once the
  // connection is ready.
  EXPECT_FALSE(d.service.Connect());
  EXPECT_FALSE(d.service.JoinOrCreateRoom("k", kTwo));  // still connecting
  Frames(2);
  EXPECT_EQ(d.heard.Take(), Lines{"connected"});
  EXPECT_FALSE(d.service.Connect());
  EXPECT_FALSE(d.service.JoinOrCreateRoom("", kTwo));  // a room name is required
  EXPECT_TRUE(d.service.JoinOrCreateRoom("k", kTwo));
  Frames(2);
  EXPECT_EQ(d.heard.Take(), Lines{"joined k 1"});
  EXPECT_FALSE(d.service.JoinRandomRoom());  // already in a room
}

TEST_F(RoomServiceTest, AVersionTheServerDoesNotSpeakEndsTheConnectionWithItsReason) {
  Device& d = NewDevice("0");
  d.service.Connect();
  Frames(2);
  EXPECT_EQ(d.heard.Take(), Lines{"disconnected: protocol version 0 not served (server speaks 1)"});
  EXPECT_FALSE(d.service.IsConnectedAndReady());
  // Connect is refused during an attempt and while connected, but the refusal by the server ended
  // that connection, so the service can start over.
  EXPECT_TRUE(d.service.Connect());  // a new try is allowed
}

TEST_F(RoomServiceTest, RandomMatchCountsPlayersAndOnlyOneDeviceIsMaster) {
  Device& a = Ready();
  Device& b = Ready();
  a.service.JoinRandomRoom();
  Frames(2);
  EXPECT_EQ(a.heard.Take(), Lines{"failed 1"});
  a.service.CreateRoom("417", kTwo);
  Frames(2);
  EXPECT_EQ(a.heard.Take(), Lines{"joined 417 1"});
  EXPECT_TRUE(a.service.IsMasterClient());
  b.service.JoinRandomRoom();
  Frames(2);
  EXPECT_EQ(b.heard.Take(), Lines{"joined 417 2"});
  EXPECT_EQ(a.heard.Take(), Lines{"entered 2"});
  EXPECT_EQ(a.service.PlayerCount(), 2);
  EXPECT_FALSE(b.service.IsMasterClient());

  // b is not the master, yet its request closes the room, and both devices see the change.
  b.service.SetOpen(false);
  Frames(2);
  EXPECT_FALSE(a.service.IsOpen());
  EXPECT_FALSE(b.service.IsOpen());

  // The master leaves, becoming inactive: its object stays, and the other device is master now.
  auto player1 = a.service.Instantiate("Player1", {-1, 1.085f});
  Frames(2);
  EXPECT_EQ(b.heard.Take(), Lines{"object Player1"});
  EXPECT_TRUE(a.service.LeaveRoom(true));
  // True at once, before any frame has run: the device does not wait for the server to count
  // itself out.
  EXPECT_FALSE(a.service.InRoom());
  // The call must not reach b. The exact list taken from b below, with only the departure in it,
  // shows that it did not.
  player1->RPC("JumpUp1");  // quiet once out of the room
  Frames(2);
  EXPECT_EQ(a.heard.Take(), Lines{"left"});
  EXPECT_EQ(b.heard.Take(), Lines{"player left 1"});
  EXPECT_TRUE(b.service.IsMasterClient());
  EXPECT_EQ(b.service.PlayerCount(), 1);
  ASSERT_EQ(b.service.Views().size(), 1u);
  EXPECT_EQ(b.service.Views()[0]->Name(), "Player1");
}

TEST_F(RoomServiceTest, HeldBackMessagesAreHandedOutInOrderOnceHandlingIsOn) {
  Device& a = Ready();
  Device& b = Ready();
  a.service.CreateRoom("r", kTwo);
  Frames(2);
  b.service.JoinRandomRoom();
  b.service.SetMessageHandling(false);  // before even the answer arrives
  Frames(2);
  EXPECT_TRUE(b.heard.Take().empty());
  // The client's own state waits as well: b is not in the room until the held answer has been
  // handed out.
  EXPECT_FALSE(b.service.InRoom());

  auto p1 = a.service.Instantiate("Player1", {-1, 1});
  a.service.SetSendRate(60);
  // The writer captures this by reference, so changing it later changes the stream without another
  // call to SetStream.
  float height = 1;
  p1->SetStream([&] { return std::vector<float>{-1, height}; }, {});
  Frames(30);  // the owner writes its stream every frame; b keeps it all
  p1->RPC("JumpRihgt1");
  height = 5;
  // These frames put at least one stream message with the new height between the two calls, which
  // gives the order check below something to find.
  Frames(2);
  p1->RPC("Down1");
  Frames(2);
  EXPECT_TRUE(b.heard.Take().empty());
  // b is sent about one stream message a frame over 34 frames, besides the join answer, the object
  // and the two calls. More than 30 held shows that older stream values were not replaced by newer
  // ones.
  EXPECT_GT(b.service.HeldBack(), 30u);

  b.service.SetMessageHandling(true);
  // A single frame must hand out the whole backlog.
  Frame();
  const Lines lines = b.heard.Take();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "joined r 2");
  EXPECT_EQ(lines[1], "object Player1");
  EXPECT_EQ(lines[2], "Player1 stream -1 1");
  // Gives the place of the first line equal to s. The first stream with height 5 must come after
  // the jump and before Down1, just as they were sent.
  const auto at = [&](const std::string& s) {
    return std::find(lines.begin(), lines.end(), s) - lines.begin();
  };
  EXPECT_LT(at("Player1.JumpRihgt1"), at("Player1 stream -1 5"));
  EXPECT_LT(at("Player1 stream -1 5"), at("Player1.Down1"));
  EXPECT_EQ(b.service.HeldBack(), 0u);
}

TEST_F(RoomServiceTest, TheOwnerStreamsAtTheSendRate) {
  Device& a = Ready();
  Device& b = Ready();
  Meet(a, b);
  auto view = a.service.Instantiate("Player1", {0, 0});
  int writes = 0;
  // Counts how often the service asks for a value, which measures the sending side apart from what
  // b receives.
  view->SetStream([&] { return std::vector<float>{static_cast<float>(++writes)}; }, {});
  // One rate is well below the 60 frames a second and the other equals it.
  for (int rate : {10, 60}) {
    a.service.SetSendRate(rate);
    // Lets the new rate take hold before the counter and the recorder are cleared, so messages
    // sent at the old rate are not counted.
    Frames(2);
    writes = 0;
    b.heard.Take();
    Frames(60);  // one second of frames
    // Sixty frames of 1/60 second make one second, so at rate 10 the writer may be called 9 to 11
    // times. The received count is allowed one more either way, as messages can be under way at
    // both ends of the second.
    EXPECT_NEAR(writes, rate, 1) << rate;
    Lines streams = b.heard.Take();
    std::erase_if(streams,
                  [](const std::string& s) { return s.find(" stream ") == std::string::npos; });
    EXPECT_NEAR(static_cast<int>(streams.size()), rate, 2) << rate;
  }
}

}  // namespace
}  // namespace sky::test
