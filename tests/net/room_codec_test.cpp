// The room messages' wire form: every kind comes back as it went, and the decoder refuses what
// does not have exactly a kind's fields, whatever lengths and counts the bytes claim.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/room_codec.h"

namespace sky::test {
namespace {

// Each sample is encoded, decoded and compared with the original through the variant's ==, which
// checks both the kind and its fields.
TEST(RoomCodecTest, EveryKindRoundTrips) {
  // Floats are compared without tolerance, so values such as 1.085f and 1e30f have to come back
  // exactly as they were sent.
  const std::vector<RoomMessage> messages{
      HelloMsg{"skyhop", "1"},
      JoinRandomMsg{},
      CreateRoomMsg{"417", {2, true, true}},
      JoinOrCreateMsg{"合言葉", {2, false, true}},
      LeaveMsg{true},
      SetOpenMsg{false},
      InstantiateMsg{1000001, "Player1", -1.0f, 1.085f},
      CallMsg{2000001, "JumpRihgt2"},
      StreamMsg{1000001, {0.5f, -3.25f, 1e30f}},
      PingMsg{},
      WelcomeMsg{},
      ClosedMsg{"idle time-out"},
      OpFailedMsg{RoomOp::JoinOrCreate, kRoomFull, "room full or closed"},
      JoinedMsg{"417", {2, true, false}, 2, 1, {1, 2}},
      LeftMsg{},
      PlayerEnteredMsg{2},
      PlayerLeftMsg{1, 2},
      RoomOpenMsg{false},
      ObjectCreatedMsg{3000002, "Scaffold", 3, 0, 7.5f},
      ObjectRemovedMsg{3000002},
      CalledMsg{1000001, "Down1", 1},
      RedirectMsg{"10.0.0.3:5055"}};
  // A kind added to RoomMessage without a sample here fails at this line. Only the totals are
  // compared, so keep exactly one sample per kind: a second sample of one kind would make up for a
  // missing one.
  ASSERT_EQ(messages.size(), std::variant_size_v<RoomMessage>);
  for (const RoomMessage& m : messages) {
    const std::vector<uint8_t> bytes = EncodeRoomMessage(m);
    const DecodeResult r = DecodeRoomMessage(bytes.data(), bytes.size());
    // ASSERT rather than EXPECT, because std::get<RoomMessage> below throws when the result holds
    // a DecodeError. The reason is read only on failure, when the error is the alternative
    // present.
    ASSERT_TRUE(std::holds_alternative<RoomMessage>(r))
        << m.index() << ": " << std::get<DecodeError>(r).reason;
    EXPECT_EQ(std::get<RoomMessage>(r), m) << m.index();
  }
}

// Numbers on a call travel with it; a call without any is the packet it always was.
TEST(RoomCodecTest, CallsCarryTheirNumbersAndPlainCallsKeepTheirOldForm) {
  for (const RoomMessage& m : std::vector<RoomMessage>{CallMsg{1000001, "Land1", {-1.0f, 4.085f, 3.0f}},
                                                       CalledMsg{1000001, "Finish1", 1, {0.5f, 35.25f}}}) {
    const std::vector<uint8_t> bytes = EncodeRoomMessage(m);
    const DecodeResult r = DecodeRoomMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(std::holds_alternative<RoomMessage>(r)) << std::get<DecodeError>(r).reason;
    EXPECT_EQ(std::get<RoomMessage>(r), m);
  }
  const std::vector<uint8_t> plain = EncodeRoomMessage(CallMsg{7, "JumpUp1"});
  // Stops the test before plain[0] would index an empty vector.
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0], 0x93);  // [kind, id, method]: three items, no empty list after them
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is checked by refusal and not in the loop above, since NaN never equals itself and a round
  // trip could not be compared.
  const std::vector<uint8_t> bad = EncodeRoomMessage(CallMsg{7, "Land1", {nan, 1.0f, 0.0f}});
  EXPECT_TRUE(std::holds_alternative<DecodeError>(DecodeRoomMessage(bad.data(), bad.size())));
}

TEST(RoomCodecTest, RefusesWhatIsNotExactlyAMessage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A valid one-number stream is the base for two cases: one byte added gives "trailing bytes",
  // its last byte removed gives "cut short".
  const auto stream = EncodeRoomMessage(StreamMsg{1, {1.5f}});
  auto withTrailing = stream;
  withTrailing.push_back(0xc0);
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  // The cases that claim huge sizes supply only a few bytes after the claim, so the decoder has to
  // refuse them from the input it really has.
  const std::vector<Case> cases{
      {"empty", {}},
      {"not a list", {0x2a}},
      {"empty list", {0x90}},
      {"unknown kind", {0x91, 0x7f}},
      {"kind zero", {0x91, 0x00}},
      {"missing field", {0x92, 0x01, 0xa1, 'a'}},     // hello without a version
      {"extra field", {0x93, 0x0a, 0xc0, 0xc0}},      // welcome with two more
      {"wrong type", {0x93, 0x01, 0x05, 0xa1, 'a'}},  // hello with a number
      {"map", {0x92, 0x0a, 0x80}},
      {"claims four billion elements", {0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}},
      {"claims a four-gigabyte string", {0x93, 0x01, 0xdb, 0xff, 0xff, 0xff, 0xff, 'a', 0xa1, 'b'}},
      {"claims a long stream", {0x93, 0x09, 0x01, 0xdc, 0xff, 0xff, 0xca, 0, 0, 0, 0}},
      {"nested too deep", {0x93, 0x09, 0x01, 0x91, 0x91, 0x01}},
      {"not finite", EncodeRoomMessage(StreamMsg{1, {nan}})},
      {"actor below zero", {0x92, 0x10, 0xff}},
      {"failed operation unknown", {0x94, 0x0d, 0x09, 0x01, 0xa0}},
      {"trailing bytes", withTrailing},
      {"cut short", {stream.begin(), stream.end() - 1}},
  };
  // EXPECT lets the remaining cases run after a failure, and c.what names the one that was
  // accepted.
  for (const Case& c : cases) {
    const DecodeResult r = DecodeRoomMessage(c.bytes.data(), c.bytes.size());
    EXPECT_TRUE(std::holds_alternative<DecodeError>(r)) << c.what;
  }
  RoomCodecLimits small;
  // Three numbers against a limit of two. The round-trip test decodes a stream of three under the
  // default limits, so the refusal here comes from maxArray and not from the message's form.
  small.maxArray = 2;
  const auto three = EncodeRoomMessage(StreamMsg{1, {1, 2, 3}});
  EXPECT_TRUE(
      std::holds_alternative<DecodeError>(DecodeRoomMessage(three.data(), three.size(), small)));
}

}  // namespace
}  // namespace sky::test
