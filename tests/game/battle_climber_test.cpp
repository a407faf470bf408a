// The battle climbers over both classes, as owned copy and remote copy on two devices against
// the in-process room server: gestures, remote calls, the state stream and landings.
#include "battle/mu_scaffold_generator.h"
#include "battle/network_bounds.h"
#include "battle/network_spawner.h"
#include "battle_harness.h"
#include "platform/audio/audio_recorder.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/contact.h"
#include "shell/names.h"

namespace sky::test {
namespace {

// One of the two climbers: which device owns it, and its calls.
struct Player {
  const char* name;
  int owner;
  const char* jumpLeft;
  const char* jumpUp;
  const char* land;
};
constexpr Player kPlayers[] = {{"Player1", 0, "JumpLeft1", "JumpUp1", "Land1"},
                               {"Player2", 1, "JumpLeft2", "JumpUp2", "Land2"}};

class BattleClimberTest : public ::testing::TestWithParam<Player> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(b.Released()); }
  int Owner() const { return GetParam().owner; }
  int Remote() const { return 1 - GetParam().owner; }
  MUPlayerController& On(int device) {
    return *FindObj(b.E(device), GetParam().name).GetComponent<MUPlayerController>();
  }
  Vector2 At(int device) { return On(device).Object().Position(); }
  bool MarkerShown(int device) { return On(device).Object().Children().front()->ActiveSelf(); }
  size_t JumpSounds(int device) {
    size_t n = 0;
    for (const auto& p : b.run->Device(device).Audio().Plays()) n += p.clip == "jump";
    return n;
  }
  BattleHarness b;
};

TEST_P(BattleClimberTest, ASwipeOfExactly40IsNoJumpAndOneOf41IsReplayedOnTheOtherDevice) {
  const Vector2 from = BattleHarness::kMiddle;
  b.Swipe(Owner(), from, {from.x + 40.0f, from.y + 20.0f});
  b.For(0.4);
  EXPECT_TRUE(On(Owner()).IsGrounded());
  EXPECT_TRUE(On(Remote()).IsGrounded());
  EXPECT_EQ(JumpSounds(Owner()), 0u);

  b.Swipe(Owner(), from, {from.x + 41.0f, from.y});
  EXPECT_FALSE(On(Owner()).IsGrounded());
  EXPECT_FALSE(MarkerShown(Owner()));
  EXPECT_EQ(JumpSounds(Owner()), 1u);
  ASSERT_TRUE(b.Until([&] { return !On(Remote()).IsGrounded(); }, 0.5));
  EXPECT_FALSE(MarkerShown(Remote()));
  EXPECT_GT(On(Remote()).Object().GetPart<Body>()->Velocity().x, 0.0f);
  EXPECT_EQ(JumpSounds(Remote()), 0u);

  // Both come down, and the remote copy rests where its owner stands.
  ASSERT_TRUE(b.Until([&] { return On(Owner()).IsGrounded() && On(Remote()).IsGrounded(); }, 3.0));
  b.For(0.5);
  EXPECT_TRUE(MarkerShown(Owner()));
  EXPECT_TRUE(MarkerShown(Remote()));
  EXPECT_NEAR(At(Remote()).x, At(Owner()).x, 1e-3);
  EXPECT_NEAR(At(Remote()).y, At(Owner()).y, 1e-3);
}

TEST_P(BattleClimberTest, ARemoteJumpLeftActsOnlyOnTheCopyThisDeviceDoesNotOwn) {
  On(Owner()).ReceiveCall(GetParam().jumpLeft);
  EXPECT_TRUE(On(Owner()).IsGrounded());

  const size_t sounds = JumpSounds(Remote());
  On(Remote()).ReceiveCall(GetParam().jumpLeft);
  EXPECT_FALSE(On(Remote()).IsGrounded());
  EXPECT_EQ(On(Remote()).Object().GetPart<Body>()->Velocity(), (Vector2{-5.3f, 32.0f}));
  EXPECT_TRUE(On(Remote()).Object().GetPart<Sprite>()->FlipX());
  EXPECT_FALSE(MarkerShown(Remote()));
  EXPECT_EQ(JumpSounds(Remote()), sounds);
}

// Stream values and landing reports carry the owner's count of moves; a copy takes only those
// of the moves it has replayed (in the air too), pulled into the column.
TEST_P(BattleClimberTest, TheRemoteCopyTakesOnlyPlacesOfTheMovesItHasReplayed) {
  EXPECT_EQ(On(Owner()).WriteStream(), (std::vector<float>{At(Owner()).x, At(Owner()).y, 0.0f}));
  On(Remote()).ReadStream({0.25f, 1.5f, 0.0f});
  EXPECT_EQ(At(Remote()), (Vector2{0.25f, 1.5f}));
  for (const std::vector<float>& refused :
       std::vector<std::vector<float>>{{0.5f, 2.0f, 1.0f}, {0.5f, 2.0f, 0.5f}, {0.5f, 2.0f}, {0.5f, 2.0f, -1.0f}})
    On(Remote()).ReadStream(refused);
  EXPECT_EQ(At(Remote()), (Vector2{0.25f, 1.5f}));
  On(Remote()).ReadStream({3e38f, -3e38f, 0.0f});
  EXPECT_EQ(At(Remote()), (Vector2{NetworkBounds::kColumnHalfWidth, NetworkBounds::kLowest}));

  // In the air the owner writes nothing. A value from before the replayed jump is stale; one
  // of after it places the copy, in the air too.
  b.Tap(Owner());
  EXPECT_TRUE(On(Owner()).WriteStream().empty());
  On(Remote()).ReceiveCall(GetParam().jumpUp);
  EXPECT_EQ(On(Remote()).Moves(), 1);
  const Vector2 before = At(Remote());
  On(Remote()).ReadStream({0.75f, 6.0f, 0.0f});
  EXPECT_EQ(At(Remote()), before);
  On(Remote()).ReadStream({0.75f, 6.0f, 1.0f});
  EXPECT_EQ(At(Remote()), (Vector2{0.75f, 6.0f}));

  // A landing report of the same moves snaps it standing; an older one does nothing.
  On(Remote()).ReceiveCall(GetParam().jumpUp);
  On(Remote()).ReceiveCall(GetParam().land, {-1.0f, 4.085f, 1.0f});
  EXPECT_FALSE(On(Remote()).IsGrounded());
  On(Remote()).ReceiveCall(GetParam().land, {-1.0f, 7.085f, 2.0f});
  EXPECT_TRUE(On(Remote()).IsGrounded());
  EXPECT_EQ(At(Remote()), (Vector2{-1.0f, 7.085f}));
  EXPECT_EQ(On(Remote()).Object().GetPart<Body>()->Velocity(), (Vector2{0.0f, 0.0f}));
  EXPECT_TRUE(MarkerShown(Remote()));
}

TEST_P(BattleClimberTest, ALandingOnAFreshPlatformRetagsItAndOnlyTheOwnerAsksForTheNext) {
  auto& spawner = FindComp<NetworkSpawner>(b.E(Owner()), "Network");
  auto scaffolds = [&] {
    int n = 0;
    for (const auto& o : b.run->Network()->Logic().Rooms().front()->Objects()) n += o.name == "Scaffold";
    return n;
  };
  b.For(0.3);  // the first platform's request has cooled down
  SceneObject* fresh = spawner.Create("Scaffold", {1.0f, 30.0f});
  ASSERT_NE(fresh, nullptr);
  b.For(0.3);
  const int before = scaffolds();

  // A contact that leaves a vertical speed is no landing.
  On(Owner()).Object().GetPart<Body>()->SetVelocity({0.0f, -2.0f});
  On(Owner()).OnCollisionEnter(Contact{fresh, {0, 1}});
  EXPECT_TRUE(fresh->CompareTag(names::kScaffoldTag));

  On(Owner()).Object().GetPart<Body>()->SetVelocity({0.0f, 0.0f});
  On(Owner()).OnCollisionEnter(Contact{fresh, {0, 1}});
  EXPECT_TRUE(fresh->CompareTag(names::kScoreTag));
  b.For(0.3);
  EXPECT_EQ(scaffolds(), before + 1);
  On(Owner()).OnCollisionEnter(Contact{fresh, {0, 1}});
  b.For(0.3);
  EXPECT_EQ(scaffolds(), before + 1);

  // The remote copy retags its device's platform and asks for none.
  SceneObject* there = nullptr;
  for (SceneObject* s : b.E(Remote()).FindAllWithTag(names::kScaffoldTag))
    if (s->Position().y == 30.0f) there = s;
  ASSERT_NE(there, nullptr);
  On(Remote()).OnCollisionEnter(Contact{there, {0, 1}});
  EXPECT_TRUE(there->CompareTag(names::kScoreTag));
  b.For(0.3);
  EXPECT_EQ(scaffolds(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(BothPlayers, BattleClimberTest, ::testing::ValuesIn(kPlayers),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace sky::test
