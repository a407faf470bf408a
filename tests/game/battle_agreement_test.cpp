// Both devices judge a battle alike: each climber's final place is the one its owner measured,
// a copy pushed off its way on one device (as by that device's own eagle) stands where its
// owner stands again at the owner's next landing, and the two climbers never stand on each
// other.
#include "battle/mu_game_controller.h"
#include "battle_harness.h"
#include "platform/physics/body.h"
#include "platform/ui/text.h"

namespace sky::test {
namespace {

// Seed 2: device 0 climbs with eight gestures from 8 s on while device 1 only joins, and device
// 1 knocks every replayed jump of its copy of player 1 to a stop at the top of its rise, with
// a drop-through replayed in the air now and then. Left alone that copy missed its platforms
// and fell through the ground for good, and the two devices each judged from their own copies.
TEST(BattleAgreementTest, ACopyKnockedOffItsJumpsOnOneDeviceEndsWhereItsOwnerDoesAndBothAgree) {
  BattleHarness b({"--seed", "2"});
  ASSERT_NO_FATAL_FAILURE(b.Released());
  ASSERT_TRUE(b.Until([&] { return b.E(0).Time() >= 8.0; }));
  int gestures = 0, knocks = 0;
  bool wasRising = false;
  while (b.E(0).Time() < 45.0 && !(b.Outcome(0)[0] && b.Outcome(1)[0])) {
    if (gestures < 8 && b.E(0).Time() <= 11.5 && b.ClimbTurn(0)) {
      ++gestures;
      continue;
    }
    b.Frame();
    MUPlayerController* copy = b.P1(1);
    const bool rising = copy->Object().GetPart<Body>()->Velocity().y > 0.0f;
    if (wasRising && !rising && knocks < 8) {
      copy->Object().GetPart<Body>()->SetVelocity({0.0f, -4.0f});
      if (++knocks % 3 == 0) copy->ReceiveCall("Down1");  // a stale drop that reached it in the air
    }
    wasRising = rising;
  }
  EXPECT_GE(gestures, 6);
  EXPECT_GE(knocks, 4);
  const Vector2 owner = b.P1(0)->Object().Position();
  const Vector2 copy = b.P1(1)->Object().Position();
  EXPECT_GT(owner.y, 8.0f);
  EXPECT_NEAR(copy.x, owner.x, 1e-3);
  EXPECT_NEAR(copy.y, owner.y, 1e-3);
  ASSERT_STREQ(b.Outcome(0), "Win");
  EXPECT_EQ(BattleHarness::Mirrored(b.Outcome(1)), b.Outcome(0));
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(b.Camera(d).Player1Pos(), b.P1(0)->FinalPlace().y + 1.0f) << d;
    EXPECT_EQ(b.Camera(d).Player2Pos(), b.P2(1)->FinalPlace().y + 1.0f) << d;
    EXPECT_EQ(FindObj(b.E(d), "Result Panel/1P Height").GetPart<Text>()->Value(),
              "1P " + std::to_string(static_cast<int>(std::nearbyint(b.Camera(d).Player1Pos())))) << d;
    EXPECT_EQ(FindObj(b.E(d), "Result Panel/2P Height").GetPart<Text>()->Value(), "2P 2") << d;
  }
}

// A climber let fall onto the other one's head passes through it to the ground.
TEST(BattleAgreementTest, TheTwoClimbersPassThroughEachOther) {
  BattleHarness b;
  ASSERT_NO_FATAL_FAILURE(b.Released());
  MUPlayerController* own = b.P1(0);
  const Vector2 below = b.P2(0)->Object().Position();
  own->Object().SetPosition({below.x, below.y + 1.0f});
  own->Object().GetPart<Body>()->SetVelocity({0.0f, 0.0f});
  b.For(0.6);
  EXPECT_NEAR(own->Object().Position().y, below.y, 1e-3);
  EXPECT_NEAR(b.P2(0)->Object().Position().y, below.y, 1e-3);
}

}  // namespace
}  // namespace sky::test
