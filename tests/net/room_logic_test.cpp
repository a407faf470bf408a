// The room server's logic, driven through the in-process network by bare protocol clients.
#include <gtest/gtest.h>

#include <memory>

#include "room_test_peer.h"

namespace sky::test {
namespace {

using Peer = RoomTestPeer;

// Time moves only when a test calls Step, so the test decides which requests the network handles
// in the same advance.
class RoomLogicTest : public ::testing::Test {
 protected:
  // Set low so that the cases below can go just past them: 51 pings against 50 messages, a 17-byte
  // name against 16, a room for 5 against 4.
  static RoomLimits Limits() {
    RoomLimits limits;
    limits.maxMessagesPerSecond = 50;
    limits.maxNameBytes = 16;
    limits.maxPlayersPerRoom = 4;
    return limits;
  }
  // Heard empties what the peer has collected, so taking the welcome here leaves a test to see
  // only the answers to its own requests.
  std::unique_ptr<Peer> NewPeer() {
    auto p = std::make_unique<Peer>(net);
    Step();
    EXPECT_EQ(p->Heard().size(), 1u);  // the welcome
    return p;
  }
  // The network is given the running total, not the increment, so time never goes back between
  // steps.
  void Step(double seconds = 0.01) { net.Advance(now += seconds); }
  // Sends and lets the answers arrive.
  void Do(Peer& p, const RoomMessage& m) {
    p.Send(m);
    Step();
  }
  // The pointer belongs to the logic and dies with the room, so look it up again after each Step;
  // null means no room has that name.
  const Room* FindRoom(const std::string& name) {
    for (const auto& r : net.Logic().Rooms())
      if (r->Name() == name) return r.get();
    return nullptr;
  }

  double now = 0;
  LocalRoomNetwork net{Limits()};
  // The first value is the room's player limit and the second lets a random search find it;
  // kFriend differs from kRandom only in the second.
  static constexpr RoomOptions kRandom{2, true, true};
  static constexpr RoomOptions kFriend{2, false, true};
};

TEST_F(RoomLogicTest, HelloWithAnotherApplicationOrVersionIsRefusedWithAReason) {
  struct Case {
    HelloMsg hello;
    std::string reason;
  };
  for (const Case& c : {Case{{"other", "1"}, "unknown application"},
                        Case{{"skyhop", "2"}, "protocol version 2 not served (server speaks 1)"}}) {
    // With false the peer sends no hello of its own, so the case's hello is the first thing the
    // server hears from it.
    Peer p(net, false);
    p.Send(c.hello);
    Step();
    EXPECT_EQ(p.Only<ClosedMsg>().reason, c.reason);
    EXPECT_TRUE(p.Closed());
  }
  // A refused hello must not leave its peer counted.
  EXPECT_EQ(net.Logic().GetFigures().peers, 0u);
}

TEST_F(RoomLogicTest, RandomSearchFailsWithNoRoomThenTheNextSearcherEntersTheCreatedRoom) {
  auto a = NewPeer(), b = NewPeer();
  // A random search makes no room when it finds none; the client has to send its own create after
  // kNoMatch.
  Do(*a, JoinRandomMsg{});
  EXPECT_EQ(a->Only<OpFailedMsg>().code, kNoMatch);
  Do(*a, CreateRoomMsg{"417", kRandom});
  const JoinedMsg joinedA = a->Only<JoinedMsg>();
  EXPECT_EQ(joinedA.actor, 1);
  EXPECT_EQ(joinedA.master, 1);
  EXPECT_EQ(joinedA.actors, std::vector<int>{1});

  // The same search now finds "417": b becomes actor 2 and its list {1, 2} includes itself, while
  // a hears just the newcomer's number.
  Do(*b, JoinRandomMsg{});
  const JoinedMsg joinedB = b->Only<JoinedMsg>();
  EXPECT_EQ(joinedB.name, "417");
  EXPECT_EQ(joinedB.actor, 2);
  EXPECT_EQ(joinedB.master, 1);
  EXPECT_EQ(joinedB.actors, (std::vector<int>{1, 2}));
  EXPECT_EQ(a->Only<PlayerEnteredMsg>().actor, 2);
}

TEST_F(RoomLogicTest, SimultaneousSearchersWaitInTheirOwnRoomsAndTheOldestFillsFirst) {
  auto a = NewPeer(), b = NewPeer(), c = NewPeer(), d = NewPeer();
  a->Send(JoinRandomMsg{});
  b->Send(JoinRandomMsg{});
  // Both searches fall in one advance, before any room exists, so both fail and each peer goes on
  // to create a room.
  Step();
  EXPECT_EQ(a->Only<OpFailedMsg>().code, kNoMatch);
  EXPECT_EQ(b->Only<OpFailedMsg>().code, kNoMatch);
  Do(*a, CreateRoomMsg{"1", kRandom});
  Do(*b, CreateRoomMsg{"2", kRandom});
  // Both rooms have one free place. c enters "1" because it was made first, and that fills it at 2
  // of 2, so d's search goes on to "2".
  Do(*c, JoinRandomMsg{});
  EXPECT_EQ(c->Only<JoinedMsg>().name, "1");
  Do(*d, JoinRandomMsg{});
  EXPECT_EQ(d->Only<JoinedMsg>().name, "2");
}

TEST_F(RoomLogicTest, RandomSearchSkipsInvisibleClosedAndFullRooms) {
  auto f = NewPeer(), c = NewPeer(), full1 = NewPeer(), full2 = NewPeer(), s = NewPeer();
  // Each room fails the search for one reason: "keyword" is hidden, "closed" has two free places
  // but is not open, and "full" holds 2 of 2.
  Do(*f, JoinOrCreateMsg{"keyword", kFriend});
  Do(*c, CreateRoomMsg{"closed", {3, true, true}});
  Do(*c, SetOpenMsg{false});
  Do(*full1, CreateRoomMsg{"full", kRandom});
  // "full" still has a place here, so this search must pass over the two older rooms to reach it.
  Do(*full2, JoinRandomMsg{});
  EXPECT_EQ(full2->Only<JoinedMsg>().name, "full");
  Do(*s, JoinRandomMsg{});
  EXPECT_EQ(s->Only<OpFailedMsg>().code, kNoMatch);
}

TEST_F(RoomLogicTest, FriendsOnOneKeywordMeetAndAThirdIsTurnedAway) {
  auto a = NewPeer(), b = NewPeer(), c = NewPeer();
  // Both requests arrive in one Step: a's makes the room, so its list is {1}, and b's finds it and
  // gets {1, 2}. The keyword is five characters but 15 bytes of UTF-8, just within the 16-byte
  // limit.
  a->Send(JoinOrCreateMsg{"あいことば", kFriend});
  b->Send(JoinOrCreateMsg{"あいことば", kFriend});
  Step();
  EXPECT_EQ(a->Only<JoinedMsg>().actors, std::vector<int>{1});
  EXPECT_EQ(b->Only<JoinedMsg>().actors, (std::vector<int>{1, 2}));
  Do(*c, JoinOrCreateMsg{"あいことば", kFriend});
  EXPECT_EQ(c->Only<OpFailedMsg>().code, kRoomFull);

  // Closed with a free place: still refused.
  auto d = NewPeer(), e = NewPeer();
  Do(*d, JoinOrCreateMsg{"three", {3, false, true}});
  Do(*d, SetOpenMsg{false});
  EXPECT_FALSE(d->Only<RoomOpenMsg>().open);
  Do(*e, JoinOrCreateMsg{"three", {3, false, true}});
  // A closed room answers with the same code as a full one, although two of its three places are
  // free.
  EXPECT_EQ(e->Only<OpFailedMsg>().code, kRoomFull);
}

TEST_F(RoomLogicTest, CreateFailsOnANameInUseAnEmptyNameOrWhileInARoom) {
  auto a = NewPeer(), b = NewPeer();
  Do(*a, CreateRoomMsg{"5", kRandom});
  a->Heard();
  struct Case {
    Peer* peer;
    RoomMessage message;
    RoomFailure code;
  };
  // b is in no room, so its requests get as far as the name checks; a is already in "5" and is
  // refused even the unused name "6".
  for (const Case& c : {Case{b.get(), CreateRoomMsg{"5", kRandom}, kNameInUse},
                        Case{b.get(), JoinOrCreateMsg{"", kFriend}, kNameRequired},
                        Case{a.get(), CreateRoomMsg{"6", kRandom}, kAlreadyInRoom},
                        Case{a.get(), JoinRandomMsg{}, kAlreadyInRoom}}) {
    Do(*c.peer, c.message);
    // The index of the message's variant tells which kind of request failed.
    EXPECT_EQ(c.peer->Only<OpFailedMsg>().code, c.code) << c.message.index();
  }
  EXPECT_EQ(net.Logic().Rooms().size(), 1u);
}

TEST_F(RoomLogicTest, ServerRefusesRoomsPastItsLimit) {
  RoomLimits limits;
  limits.maxRooms = 1;
  LocalRoomNetwork small(limits);
  Peer a(small), b(small);
  a.Send(CreateRoomMsg{"x", kRandom});
  b.Send(CreateRoomMsg{"y", kRandom});
  // The two creates are handled in the order sent, within one advance: "x" takes the only room
  // allowed and "y" is refused.
  small.Advance(1);
  EXPECT_EQ(b.Only<OpFailedMsg>().code, kServerFull);
  EXPECT_EQ(small.Logic().Rooms().size(), 1u);
}

TEST_F(RoomLogicTest, MasterPassesToTheNextJoinerAndTheEmptyRoomGoes) {
  auto a = NewPeer(), b = NewPeer(), c = NewPeer();
  const RoomOptions three{3, true, true};
  Do(*a, CreateRoomMsg{"r", three});
  Do(*b, JoinOrCreateMsg{"r", three});
  Do(*c, JoinOrCreateMsg{"r", three});
  a->Heard(), b->Heard(), c->Heard();

  Do(*a, LeaveMsg{true});
  EXPECT_EQ(a->Heard().size(), 1u);  // left
  // Actor 1 has left and actor 2, the earliest joiner remaining, is now master.
  for (Peer* p : {b.get(), c.get()}) EXPECT_EQ(p->Only<PlayerLeftMsg>(), (PlayerLeftMsg{1, 2}));
  EXPECT_EQ(FindRoom("r")->Master(), 2);
  // A player who left with the flag set, so as inactive, no longer counts.
  EXPECT_EQ(FindRoom("r")->PlayerCount(), 2);

  // The leaves come in the reverse of the joining order and in one Step; the room goes with its
  // last player.
  c->Send(LeaveMsg{true});
  b->Send(LeaveMsg{true});
  Step();
  EXPECT_EQ(FindRoom("r"), nullptr);
  // Its name is free again.
  Do(*a, CreateRoomMsg{"r", three});
  // The new room numbers its actors from 1 again and keeps nothing of the old "r".
  EXPECT_EQ(a->Only<JoinedMsg>().master, 1);
}

TEST_F(RoomLogicTest, ALateJoinerReceivesTheCachedObjectsInCreationOrderEvenOfALeftOwner) {
  auto a = NewPeer(), b = NewPeer(), c = NewPeer();
  const RoomOptions three{3, true, true};
  Do(*a, CreateRoomMsg{"r", three});
  // Object ids here follow their owner's actor number: actor 1 uses 1000001 onward, actor 2 uses
  // 2000001, actor 3 uses 3000001.
  Do(*a, InstantiateMsg{1000001, "Player1", -1, 1.085f});
  Do(*b, JoinOrCreateMsg{"r", three});
  std::vector<RoomMessage> heard = b->Heard();
  // The join answer comes first and the cached object after it, with its owner's actor number
  // added.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(std::get<ObjectCreatedMsg>(heard[1]),
            (ObjectCreatedMsg{1000001, "Player1", 1, -1, 1.085f}));
  Do(*b, InstantiateMsg{2000001, "Player2", 1, 1.085f});
  Do(*a, InstantiateMsg{1000002, "Scaffold", 0, 4});
  EXPECT_EQ(a->Only<ObjectCreatedMsg>().name, "Player2");  // the creator hears nothing of its own
  // Leaving as inactive keeps a's two objects in the room for c to receive.
  Do(*a, LeaveMsg{true});

  Do(*c, JoinOrCreateMsg{"r", three});
  heard = c->Heard();
  // One join answer and three objects; the loop below starts at 1 to skip the answer.
  ASSERT_EQ(heard.size(), 4u);
  std::vector<std::string> names;
  for (size_t i = 1; i < heard.size(); ++i)
    names.push_back(std::get<ObjectCreatedMsg>(heard[i]).name);
  // Creation order runs across owners: grouped by owner, "Scaffold" would come before "Player2".
  EXPECT_EQ(names, (std::vector<std::string>{"Player1", "Player2", "Scaffold"}));

  // Leaving without becoming inactive takes the leaver's objects along.
  b->Heard();
  Do(*c, InstantiateMsg{3000001, "Scaffold", 0, 7});
  Do(*c, LeaveMsg{false});
  EXPECT_EQ(b->Only<ObjectRemovedMsg>().id, 3000001);
  // Only c's own object went; the three older ones stay, including those of a, who left as
  // inactive.
  EXPECT_EQ(FindRoom("r")->Objects().size(), 3u);
}

TEST_F(RoomLogicTest, CallsAndStreamsReachOnlyTheOthersAndOnlyFromTheOwner) {
  auto a = NewPeer(), b = NewPeer(), c = NewPeer();
  const RoomOptions three{3, true, true};
  Do(*a, CreateRoomMsg{"r", three});
  Do(*b, JoinOrCreateMsg{"r", three});
  Do(*c, JoinOrCreateMsg{"r", three});
  Do(*a, InstantiateMsg{1000001, "Player1", -1, 1});
  a->Heard(), b->Heard(), c->Heard();

  // The method name is passed on exactly as sent, with the caller's actor number added.
  Do(*a, CallMsg{1000001, "JumpRihgt1"});
  Do(*a, StreamMsg{1000001, {-1.0f, 4.5f}});
  for (Peer* p : {b.get(), c.get()}) {
    const std::vector<RoomMessage> heard = p->Heard();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(std::get<CalledMsg>(heard[0]), (CalledMsg{1000001, "JumpRihgt1", 1}));
    EXPECT_EQ(std::get<StreamMsg>(heard[1]), (StreamMsg{1000001, {-1.0f, 4.5f}}));
  }
  EXPECT_TRUE(a->Heard().empty());

  // A non-owner, an unknown object, an object in someone else's id range: dropped and counted.
  Do(*b, CallMsg{1000001, "JumpLeft1"});
  Do(*b, StreamMsg{1000001, {9, 9}});
  Do(*b, CallMsg{42, "JumpUp2"});
  Do(*b, InstantiateMsg{1000009, "Player1", 0, 0});
  for (Peer* p : {a.get(), b.get(), c.get()}) EXPECT_TRUE(p->Heard().empty());
  // One for each of the four messages above. Such a message costs its sender nothing more, unlike
  // a malformed one, which closes the connection.
  EXPECT_EQ(net.Logic().GetFigures().dropped, 4u);
  EXPECT_FALSE(b->Closed());
}

TEST_F(RoomLogicTest, AMalformedOrOverLimitMessageClosesOnlyItsSender) {
  const std::vector<uint8_t> garbage{0xc1, 0x00, 0xff};
  const std::vector<uint8_t> oversized(2000, 0x90);
  struct Case {
    std::string what;
    std::function<void(Peer&)> send;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"garbage", [&](Peer& p) { p.SendBytes(RoomChannel::Reliable, garbage); },
       "malformed message: unreadable"},
      {"too large", [&](Peer& p) { p.SendBytes(RoomChannel::Reliable, oversized); },
       "message too large"},
      {"server's kind", [](Peer& p) { p.Send(WelcomeMsg{}); },
       "malformed message: not a client message"},
      {"stream on the reliable channel",
       [](Peer& p) {
         // The bytes are a well-formed stream, so the channel is the only thing wrong.
         p.SendBytes(RoomChannel::Reliable, EncodeRoomMessage(StreamMsg{1, {1}}));
       },
       "malformed message: wrong channel"},
      {"long name",
       [](Peer& p) {
         p.Send(JoinOrCreateMsg{"12345678901234567", kFriend});
       },
       "name too long"},
      {"not UTF-8",
       [](Peer& p) {
         // The byte 0xff never occurs in UTF-8.
         p.Send(CreateRoomMsg{"a\xff", kRandom});
       },
       "name not UTF-8"},
      {"too many players",
       [](Peer& p) {
         p.Send(CreateRoomMsg{"big", {5, true, true}});
       },
       "players per room over the limit"},
      {"second hello",
       [](Peer& p) {
         // NewPeer's hello was already accepted, which makes this the second.
         p.Send(HelloMsg{"skyhop", "1"});
       },
       "hello sent twice"},
      {"flood",
       [](Peer& p) {
         // No Step comes between the pings, so all 51 carry the same time and pass the limit of 50
         // a second.
         for (int i = 0; i < 51; ++i) p.Send(PingMsg{});
       },
       "too many messages"},
  };
  auto keeper = NewPeer(), other = NewPeer();
  Do(*keeper, CreateRoomMsg{"stay", {4, true, true}});
  Do(*other, CreateRoomMsg{"other", kRandom});
  keeper->Heard();
  for (const Case& c : cases) {
    auto bad = NewPeer();
    // Each bad peer joins keeper's room, so that its closing shows there as a player leaving while
    // keeper stays master. It is gone before the next joins, so four places are enough.
    Do(*bad, JoinOrCreateMsg{"stay", {4, true, true}});
    bad->Heard();
    keeper->Heard();
    c.send(*bad);
    Step();
    const ClosedMsg closed = bad->Only<ClosedMsg>();
    // Only the start is compared, which lets the server add details after the reason.
    EXPECT_EQ(closed.reason.substr(0, c.reason.size()), c.reason) << c.what;
    EXPECT_TRUE(bad->Closed()) << c.what;
    EXPECT_EQ(keeper->Only<PlayerLeftMsg>().master, 1) << c.what;
  }
  EXPECT_FALSE(keeper->Closed());
  EXPECT_EQ(net.Logic().Rooms().size(), 2u);
  // An answered request shows that keeper is still served after all the closings.
  Do(*keeper, SetOpenMsg{false});
  EXPECT_FALSE(keeper->Only<RoomOpenMsg>().open);

  // Before its hello, a peer may say nothing else.
  Peer silent(net, false);
  Do(silent, JoinRandomMsg{});
  EXPECT_EQ(silent.Only<ClosedMsg>().reason, "hello expected first");
}

TEST_F(RoomLogicTest, ASilentPeerIsClosedAfterTheIdleTimeOut) {
  auto quiet = NewPeer(), talker = NewPeer();
  // Four steps of 9 s: talker is never silent for longer than one step, while quiet reaches 36 s,
  // past the default idle limit, which Limits leaves unchanged.
  for (int i = 0; i < 4; ++i) {
    talker->Send(PingMsg{});
    Step(9.0);
  }
  EXPECT_EQ(quiet->Only<ClosedMsg>().reason, "idle time-out");
  EXPECT_FALSE(talker->Closed());
}

}  // namespace
}  // namespace sky::test
