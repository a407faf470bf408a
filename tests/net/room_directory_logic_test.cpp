// The room logic against a directory whose answers come later, as a shared one's do: requests
// wait for the answer, a room elsewhere sends the client on, and a peer gone meanwhile leaves no
// name held.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "protocol/room_codec.h"
#include "servers/rooms/room_logic.h"

namespace sky::test {
namespace {

// Answers only when the test says so, in order; remembers what the logic told it.
class LaterDirectory : public RoomDirectory {
 public:
  void FindWaiting(Done done) override { asked.push_back({"find", "", std::move(done)}); }
  void Claim(const std::string& name, Done done) override {
    asked.push_back({"claim", name, std::move(done)});
  }
  void SetWaiting(const std::string& name, bool waits) override { waiting[name] = waits; }
  void Release(const std::string& name) override { released.push_back(name); }

  // Answers the oldest question: held here, or elsewhere at `address`.
  void Answer(const std::string& name = "", const std::string& address = "") {
    ASSERT_FALSE(asked.empty());
    Asked q = std::move(asked.front());
    asked.pop_front();
    RoomDirectory::Answer a;
    a.found = !name.empty() || q.what == "claim";
    a.name = name.empty() ? q.name : name;
    a.here = address.empty();
    a.address = address;
    q.done(a);
  }

  struct Asked {
    std::string what, name;
    Done done;
  };
  std::deque<Asked> asked;
  std::map<std::string, bool> waiting;
  std::vector<std::string> released;
};

class Outbox : public RoomOutbox {
 public:
  void Send(PeerId peer, RoomChannel, const std::vector<uint8_t>& bytes) override {
    heard[peer].push_back(std::get<RoomMessage>(DecodeRoomMessage(bytes.data(), bytes.size())));
  }
  void Close(PeerId) override {}
  // The last message the peer heard.
  RoomMessage Last(PeerId peer) { return heard[peer].back(); }
  std::map<PeerId, std::vector<RoomMessage>> heard;
};

class RoomDirectoryLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (PeerId p : {1u, 2u}) {
      logic.Connected(p, 0);
      Send(p, HelloMsg{"skyhop", "1"});
    }
  }
  void Send(PeerId p, const RoomMessage& m) {
    const std::vector<uint8_t> bytes = EncodeRoomMessage(m);
    logic.Received(p, RoomChannel::Reliable, bytes.data(), bytes.size(), 0);
  }

  LaterDirectory directory;
  Outbox outbox;
  RoomLogic logic{RoomLimits{}, outbox, {}, &directory};
  static constexpr RoomOptions kRandom{2, true, true};
};

TEST_F(RoomDirectoryLogicTest, ARoomHeldElsewhereSendsTheClientOnAndCreateFindsTheNameTaken) {
  Send(1, JoinOrCreateMsg{"kw", {2, false, true}});
  EXPECT_TRUE(std::holds_alternative<WelcomeMsg>(outbox.Last(1)));  // nothing until the answer
  Send(1, JoinRandomMsg{});  // one request at a time
  EXPECT_EQ(std::get<OpFailedMsg>(outbox.Last(1)).code, kAlreadyInRoom);
  directory.Answer("kw", "10.0.0.3:5055");
  EXPECT_EQ(outbox.Last(1), RoomMessage(RedirectMsg{"10.0.0.3:5055"}));

  Send(2, CreateRoomMsg{"kw", kRandom});
  directory.Answer("kw", "10.0.0.3:5055");
  EXPECT_EQ(std::get<OpFailedMsg>(outbox.Last(2)).code, kNameInUse);
  Send(2, JoinRandomMsg{});
  directory.Answer("r9", "10.0.0.4:5055");
  EXPECT_EQ(outbox.Last(2), RoomMessage(RedirectMsg{"10.0.0.4:5055"}));
  EXPECT_TRUE(logic.Rooms().empty());
}

TEST_F(RoomDirectoryLogicTest, RoomsHeldHereAreListedWhileTheyWaitAndReleasedWhenGone) {
  Send(1, CreateRoomMsg{"r1", kRandom});
  directory.Answer();
  ASSERT_TRUE(std::holds_alternative<JoinedMsg>(outbox.Last(1)));
  EXPECT_TRUE(directory.waiting["r1"]);
  Send(2, JoinRandomMsg{});
  directory.Answer("r1");
  ASSERT_TRUE(std::holds_alternative<JoinedMsg>(outbox.Last(2)));
  EXPECT_FALSE(directory.waiting["r1"]) << "a full room still listed as waiting";
  Send(2, LeaveMsg{false});
  EXPECT_TRUE(directory.waiting["r1"]);
  logic.Disconnected(1);
  EXPECT_EQ(directory.released, std::vector<std::string>{"r1"});
}

TEST_F(RoomDirectoryLogicTest, APeerGoneBeforeTheAnswerLeavesNoNameHeldAndNoRoom) {
  Send(1, CreateRoomMsg{"r1", kRandom});
  Send(2, JoinRandomMsg{});
  logic.Disconnected(1);
  logic.Disconnected(2);
  directory.Answer();
  directory.Answer();
  EXPECT_EQ(directory.released, std::vector<std::string>{"r1"});
  EXPECT_TRUE(logic.Rooms().empty());
}

}  // namespace
}  // namespace sky::test
