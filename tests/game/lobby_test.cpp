// Matchmaking and the battle lobby: two (or three) menus in one headless run against the
// in-process room server, from the menu's controls to both devices loading "Multi".
#include <gtest/gtest.h>

#include <cmath>

#include "../net/room_recorder.h"
#include "../support/scene_lookup.h"
#include "app/sim_program_parts.h"
#include "app/device_pair_runner.h"
#include "app/simulator.h"
#include "battle/online_controller.h"
#include "platform/scene/engine.h"
#include "servers/rooms/local_room_network.h"
#include "platform/net/room_service.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace sky::test {
namespace {

class LobbyTest : public ::testing::Test {
 protected:
  void Start(int devices = 2, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--devices", std::to_string(devices), "--seconds", "30"};
    args.insert(args.end(), extra.begin(), extra.end());
    run = std::make_unique<DevicePairRunner>(DevicePairRunner::Parse(args), SimProgramParts());
    run->Begin();
    For(0.5);
  }
  Engine& E(int device) { return run->Device(device).GetEngine(); }
  void For(double seconds) {
    const double now = E(0).Time();
    run->RunUntil(std::round((now + seconds) * 60.0) / 60.0);
  }
  template <class F>
  bool Until(F done, double limit = 10.0) {
    for (int i = 0; i < std::lround(limit * 60); ++i) {
      if (done()) return true;
      For(1.0 / 60.0);
    }
    return done();
  }
  bool Active(int device, const std::string& name) {
    return FindObj(E(device), name).ActiveInHierarchy();
  }
  std::string TextOf(int device, const std::string& name) {
    return FindObj(E(device), name).GetPart<Text>()->Value();
  }
  void Random(int device) {
    E(device).Call("MenuButton", "SelectMulti", "");
    E(device).Call("OnlineController", "JoinRandomRoom", "");
  }
  void Friend(int device, const std::string& keyword) {
    E(device).Call("MenuButton", "SelectMulti", "");
    E(device).Call("MenuButton", "EnableTextField", "");
    FindObj(E(device), "Keyword Field").GetPart<InputField>()->SetValue(keyword);
    E(device).Call("OnlineController", "CreateRoom", "");
  }
  bool InMulti(int device) { return E(device).ActiveSceneName() == "Multi"; }
  const std::vector<std::unique_ptr<Room>>& Rooms() { return run->Network()->Logic().Rooms(); }

  std::unique_ptr<DevicePairRunner> run;
};

TEST_F(LobbyTest, RandomBattleTheFirstWaitsTheSecondJoinsAndBothLoadMulti) {
  Start();
  Random(0);
  ASSERT_TRUE(Until([&] { return run->Rooms(0).InRoom(); }));
  ASSERT_EQ(Rooms().size(), 1u);
  EXPECT_EQ(Rooms()[0]->Name(), "r:0");  // the first random room
  EXPECT_TRUE(Rooms()[0]->Options().visible);
  ASSERT_TRUE(Until([&] { return Active(0, "Waiting Text Random"); }));
  EXPECT_TRUE(Active(0, "Leave Button"));
  EXPECT_FALSE(Active(0, "Keyword Text"));  // a random battle shows no keyword
  // The opponent comes only after the first eagle has flown off.
  ASSERT_TRUE(Until([&] { return FindObj(E(0), "Lobby Rabbit Eagle").Position().x >= 4.5f; }));

  Random(1);
  ASSERT_TRUE(Until([&] { return run->Rooms(1).InRoom() && run->Rooms(0).PlayerCount() == 2; }));
  EXPECT_FALSE(run->Rooms(0).MessageHandling());
  EXPECT_FALSE(run->Rooms(1).MessageHandling());
  EXPECT_FALSE(Active(0, "Leave Button"));  // once matched there is no backing out
  ASSERT_TRUE(Until([&] { return Active(0, "Finding Text Random"); }));
  EXPECT_FALSE(Active(0, "Waiting Text Random"));
  ASSERT_TRUE(Until([&] { return InMulti(0) && InMulti(1); }));
  // The second device only ever saw the found text.
  EXPECT_FALSE(run->Rooms(1).IsMasterClient());
  EXPECT_TRUE(run->Rooms(0).IsMasterClient());
  EXPECT_FALSE(Rooms()[0]->Options().open);
  EXPECT_EQ(Rooms()[0]->PlayerCount(), 2);
}

// The second device goes straight to the found text: it never waits, so it never offers to leave.
TEST_F(LobbyTest, TheSecondPlayerGoesStraightToTheFoundTextAndMulti) {
  Start();
  Random(0);
  ASSERT_TRUE(Until([&] { return Active(0, "Waiting Text Random"); }));
  Random(1);
  bool offeredLeave = false, found = false;
  ASSERT_TRUE(Until([&] {
    if (InMulti(1)) return true;
    offeredLeave = offeredLeave || Active(1, "Leave Button");
    found = found || Active(1, "Finding Text Random");
    return false;
  }));
  EXPECT_FALSE(offeredLeave);
  EXPECT_TRUE(found);
}

// Two searchers who tap at nearly the same moment both find nobody waiting, and still meet:
// both then join or open the same first random room. A third opens the next one.
struct Taps {
  const char* name;
  int latencyMs;
  int apartMs;  // the second tap after the first; 0 is the same frame
};
void PrintTo(const Taps& t, std::ostream* os) { *os << t.name; }

class LobbyTapsTest : public LobbyTest, public ::testing::WithParamInterface<Taps> {};

TEST_P(LobbyTapsTest, TwoSearchersTappingTogetherMeetInOneRoom) {
  Start(3, {"--latency", std::to_string(GetParam().latencyMs)});
  Random(0);
  For(GetParam().apartMs / 1000.0);
  Random(1);
  ASSERT_TRUE(Until([&] { return InMulti(0) && InMulti(1); }, 20));
  EXPECT_EQ(run->Rooms(0).RoomName(), run->Rooms(1).RoomName());
  EXPECT_EQ(Rooms().size(), 1u);
  Random(2);
  ASSERT_TRUE(Until([&] { return Active(2, "Waiting Text Random"); }, 10));
  EXPECT_EQ(run->Rooms(2).RoomName(), "r:1");  // the full, closed room is passed by
}

INSTANTIATE_TEST_SUITE_P(
    Timings, LobbyTapsTest,
    ::testing::Values(Taps{"SameFrame40", 40, 0}, Taps{"Apart17At40", 40, 17}, Taps{"Apart80At40", 40, 80},
                      Taps{"Apart500At40", 40, 500}, Taps{"SameFrame100", 100, 0}, Taps{"Apart1At100", 100, 1},
                      Taps{"Apart200At100", 100, 200}, Taps{"SameFrame300", 300, 0},
                      Taps{"Apart100At300", 300, 100}, Taps{"Apart500At300", 300, 500}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LobbyTest, FriendsMeetOnTheKeywordShownAsItWasWhenTheRoomWasJoined) {
  Start(3);
  Friend(0, "abc");
  For(1.0 / 60.0);
  FindObj(E(0), "Keyword Field")
      .GetPart<InputField>()->SetValue("あいことば");  // changed before the answer came
  ASSERT_TRUE(Until([&] { return Active(0, "Keyword Text"); }));
  EXPECT_EQ(TextOf(0, "Keyword Text"), "合言葉：あいことば");
  EXPECT_EQ(TextOf(0, "Keyword Text Light"), "合言葉：あいことば");
  EXPECT_TRUE(Active(0, "Waiting Text Friend"));
  ASSERT_EQ(Rooms().size(), 1u);
  EXPECT_EQ(Rooms()[0]->Name(), "k:abc");
  EXPECT_FALSE(Rooms()[0]->Options().visible);

  // A random searcher never enters a keyword room, even with a place free.
  Random(2);
  ASSERT_TRUE(Until([&] { return run->Rooms(2).InRoom(); }));
  EXPECT_NE(run->Rooms(2).RoomName(), "k:abc");
  E(2).Call("OnlineController", "LeaveRoom", "");
  For(0.5);

  Friend(1, "abc");
  ASSERT_TRUE(Until([&] { return Active(0, "Finding Text Friend"); }));
  // The full room takes no third friend.
  Friend(2, "abc");
  ASSERT_TRUE(Until([&] { return InMulti(0) && InMulti(1); }));
  For(0.5);
  EXPECT_FALSE(run->Rooms(2).InRoom());
  EXPECT_EQ(E(2).ActiveSceneName(), "Menu");
}

// Keyword rooms and random rooms are kept apart: the keyword "0" does not meet a player waiting
// in the first random room, and a random searcher does not walk into the keyword's room.
TEST_F(LobbyTest, AKeywordNamedLikeARandomRoomMeetsNoRandomSearcher) {
  Start(3);
  Random(0);
  ASSERT_TRUE(Until([&] { return Active(0, "Waiting Text Random"); }));
  Friend(1, "0");
  ASSERT_TRUE(Until([&] { return Active(1, "Waiting Text Friend"); }));
  EXPECT_EQ(run->Rooms(0).PlayerCount(), 1);
  EXPECT_EQ(run->Rooms(1).RoomName(), "k:0");
  Random(2);
  ASSERT_TRUE(Until([&] { return InMulti(2); }, 10));
  EXPECT_EQ(run->Rooms(2).RoomName(), "r:0");
  EXPECT_EQ(run->Rooms(1).PlayerCount(), 1);
}

// A keyword with nothing in it, or one the font cannot draw, is refused with a word in the
// lobby and makes no room; a good one after it goes ahead.
TEST_F(LobbyTest, AnEmptyOrUndrawableKeywordIsRefusedWithAMessage) {
  Start(1);
  struct Case {
    const char* keyword;
    const char* said;
  };
  for (const Case& c : {Case{"", OnlineController::kEmptyKeyword}, Case{"   ", OnlineController::kEmptyKeyword},
                        Case{"\u3000", OnlineController::kEmptyKeyword},
                        Case{"やま\U0001F600", OnlineController::kUndrawableKeyword},
                        Case{"\u2764\uFE0F", OnlineController::kUndrawableKeyword}}) {
    Friend(0, c.keyword);
    For(0.5);
    EXPECT_TRUE(Active(0, "Battle Message")) << c.keyword;
    EXPECT_EQ(TextOf(0, "Battle Message"), c.said) << c.keyword;
    EXPECT_TRUE(Rooms().empty()) << c.keyword;
  }
  Friend(0, "やま 1");
  ASSERT_TRUE(Until([&] { return Active(0, "Waiting Text Friend"); }));
  EXPECT_FALSE(Active(0, "Battle Message"));
  EXPECT_EQ(TextOf(0, "Keyword Text"), "合言葉：やま 1");
}

// An opponent who comes within about a second, before or after the waiting text is due: the
// found text alone is shown from then on, never both.
TEST_F(LobbyTest, AnOpponentComingAtOnceLeavesOnlyTheFoundText) {
  for (double after : {0.0, 0.5, 1.0, 1.5, 2.0}) {
    Start();
    Random(0);
    ASSERT_TRUE(Until([&] { return run->Rooms(0).InRoom(); }));
    For(after);
    Random(1);
    bool both = false;
    ASSERT_TRUE(Until([&] {
      if (InMulti(0)) return true;
      both = both || (Active(0, "Waiting Text Random") && Active(0, "Finding Text Random"));
      return false;
    }, 15)) << after;
    EXPECT_FALSE(both) << after;
  }
}

TEST_F(LobbyTest, FriendsConfirmingAtOnceBothReachTheBattle) {
  Start();
  Friend(0, "kw");
  Friend(1, "kw");
  ASSERT_TRUE(Until([&] { return InMulti(0) && InMulti(1); }));
  EXPECT_NE(run->Rooms(0).IsMasterClient(), run->Rooms(1).IsMasterClient());
}

TEST_F(LobbyTest, LeavingWhileWaitingEmptiesTheRoomAndTheNextSearcherWaitsAlone) {
  Start();
  Random(0);
  ASSERT_TRUE(Until([&] { return Active(0, "Leave Button"); }));
  E(0).Call("MenuButton", "BackToMulti", "");
  ASSERT_TRUE(Until([&] { return Rooms().empty(); }));
  EXPECT_FALSE(run->Rooms(0).InRoom());
  EXPECT_EQ(E(0).ActiveSceneName(), "Menu");
  EXPECT_EQ(run->Device(0).GetEngine().Loads().size(), 2u);  // the menu, loaded again
  Random(1);
  ASSERT_TRUE(Until([&] { return Active(1, "Waiting Text Random"); }));
  EXPECT_EQ(Rooms()[0]->PlayerCount(), 1);
}

// The full room turns message handling off in the lobby; what the opponent sends meanwhile
// waits, and the battle scene turns handling back on at its start and hears it in order.
TEST_F(LobbyTest, MessagesHeldBackInTheLobbyReachTheBattleInOrder) {
  Start();
  Random(0);
  ASSERT_TRUE(Until([&] { return run->Rooms(0).InRoom(); }));
  Random(1);
  ASSERT_TRUE(Until([&] { return !run->Rooms(0).MessageHandling(); }));
  RoomRecorder heard(run->Rooms(0));
  auto climber = run->Rooms(1).Instantiate("Player2", {1, 1.085f});
  climber->RPC("JumpUp2");
  For(0.3);  // past the link's latency, still in the lobby's fade
  ASSERT_FALSE(InMulti(0));
  {
    EXPECT_TRUE(heard.Take().empty());
    EXPECT_GT(run->Rooms(0).HeldBack(), 0u);
  }
  ASSERT_TRUE(Until([&] { return InMulti(0) && run->Rooms(0).MessageHandling(); }));
  For(1.0 / 60.0);
  const std::vector<std::string> got = heard.Take();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "object Player2");
  EXPECT_EQ(got[1], "Player2.JumpUp2");
  EXPECT_EQ(run->Rooms(0).HeldBack(), 0u);
}

TEST(DevicePairRunTest, TheSameSeedAndScriptsGiveTheSameRunByteForByte) {
  auto once = [](const std::string& loss) {
    DevicePairRunner run(
        DevicePairRunner::Parse({"--devices", "2", "--seconds", "8", "--loss", loss}), SimProgramParts());
    run.Begin();
    run.RunUntil(1);
    for (int d = 0; d < 2; ++d) {
      run.Device(d).GetEngine().Call("MenuButton", "SelectMulti", "");
      run.Device(d).GetEngine().Call("OnlineController", "JoinRandomRoom", "");
      run.RunUntil(2);
    }
    run.RunUntil(8);
    return run.Dump().dump();
  };
  const std::string first = once("30");
  EXPECT_EQ(first, once("30"));
  const nlohmann::json dump = nlohmann::json::parse(first);
  ASSERT_EQ(dump["rooms"].size(), 1u);
  EXPECT_EQ(dump["rooms"][0]["players"], 2);
  EXPECT_EQ(dump["devices"][0]["scene"], "Multi");
  EXPECT_EQ(dump["devices"][1]["scene"], "Multi");
}

TEST(DevicePairRunTest, OptionsAreCheckedAndGoToTheirDevice) {
  const auto o = DevicePairRunner::Parse({"--devices", "2", "--seed", "7", "--pref", "2:a=int:5",
                                          "--pref", "b=bool:true", "--character", "1:2",
                                          "--latency", "10", "--loss", "5"});
  ASSERT_EQ(o.perDevice.size(), 2u);
  EXPECT_EQ(o.perDevice[0].seed, 7u);
  EXPECT_EQ(o.perDevice[1].seed, 8u);
  EXPECT_EQ(o.perDevice[0].prefs.size(), 1u);
  EXPECT_EQ(o.perDevice[1].prefs.size(), 2u);
  EXPECT_EQ(o.perDevice[0].character, 2);
  EXPECT_EQ(o.perDevice[1].character, 0);
  EXPECT_DOUBLE_EQ(o.latencySeconds, 0.010);
  EXPECT_EQ(o.lossPercent, 5);
  EXPECT_TRUE(o.rooms.empty());
  // A room server for every device, and one device's own in place of it.
  const auto rooms = DevicePairRunner::Parse(
      {"--devices", "3", "--rooms", "2:127.0.0.2:6000", "--rooms", "127.0.0.1:5055"}).rooms;
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[0].ToString(), "127.0.0.1:5055");
  EXPECT_EQ(rooms[1].ToString(), "127.0.0.2:6000");
  EXPECT_EQ(rooms[2].ToString(), "127.0.0.1:5055");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--devices", "9"}, {"--devices", "0"},
        {"--devices", "2", "--loss", "101"},
        {"--devices", "2", "--pref", "3:a=int:1"},
        {"--devices", "2", "--input", "a", "--input", "b", "--input", "c"},
        {"--devices", "2", "--shot", "1", "x.png"},
        {"--devices", "2", "--rooms", "nohost"},
        {"--devices", "2", "--rooms", "1:127.0.0.1:5055"},  // device 2 has none
        {"--devices", "2", "--rooms", "3:127.0.0.1:5055"}})
    EXPECT_THROW(DevicePairRunner::Parse(bad), std::invalid_argument) << bad[2];
}

}  // namespace
}  // namespace sky::test
