// The climbers in a small climb scene with the real physics, camera, buttons and sound: gesture
// rules and thresholds, the countdown and pause, landings and platform requests, drop-through,
// enemy hits and capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../support/case_name.h"
#include "climb/el_button.h"
#include "climb/el_camera_controller.h"
#include "climb/el_player_controller.h"
#include "climb/ta_button.h"
#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "game_harness.h"
#include "platform/base/math_util.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"

namespace sky::test {
namespace {

constexpr Vector2 kScreenMiddle{540.0f, 960.0f};
// A static ledge above y = 2, between the two lanes, so that no generated platform touches it.
constexpr float kLedgeY = 4.5f;

json Ledge(const std::string& tag) {
  return {{"name", "Ledge"}, {"tag", tag}, {"position", {0, kLedgeY}}, {"box", {{"size", {0.6, 0.2}}}}};
}

// One climb scene, started and settled, with the climber's parts at hand.
class Climb {
 public:
  explicit Climb(ClimbOptions options = {}) {
    h.WriteScene(ClimbScene(options));
    h.Start(options.scene);
    h.Frames(10);
  }

  TAPlayerController& C() { return h.Comp<TAPlayerController>("Rabbit"); }
  SceneObject& Rabbit() { return h.Obj("Rabbit"); }
  Vector2 At() { return Rabbit().Position(); }
  Vector2 Velocity() { return Rabbit().GetPart<Body>()->Velocity(); }
  int Fired(const std::string& trigger) {
    const auto& counts = Rabbit().GetPart<Animator>()->TriggerCounts();
    auto it = counts.find(trigger);
    return it == counts.end() ? 0 : it->second;
  }
  int Sounds() { return static_cast<int>(h.Audio().Plays().size()); }
  TACameraController& Camera() { return h.Comp<TACameraController>("Main Camera"); }
  int Platforms() { return static_cast<int>(h.E().FindAllWithTag("Scaffold").size()); }
  bool RunUntilGrounded(float seconds = 3.0f) {
    for (int i = 0; i < static_cast<int>(seconds / GameHarness::kFrame); ++i) {
      if (C().IsGrounded()) return true;
      h.Frames(1);
    }
    return C().IsGrounded();
  }
  // A straight jump or a side jump towards lane x, then the landing.
  void JumpTo(float x) {
    const float dx = x - At().x;
    // Lanes are 2 apart; a side jump lands well inside the other lane's platform, not on x.
    const float swipe = std::fabs(dx) < 1.0f ? 0.0f : (dx > 0 ? 200.0f : -200.0f);
    h.Swipe(kScreenMiddle, kScreenMiddle + Vector2{swipe, 0.0f});
    ASSERT_FALSE(C().IsGrounded());
    ASSERT_TRUE(RunUntilGrounded());
    h.Frames(5);
  }
  // Brings an inactive "Mob" box onto the climber and runs until the hit has been taken.
  void HitBy(const std::string& mob) {
    SceneObject& eagle = h.Obj(mob);
    eagle.SetPosition(At());
    eagle.SetActive(true);
    for (int i = 0; i < 10 && !C().TouchedMob(); ++i) h.Frames(1);
    ASSERT_TRUE(C().TouchedMob());
  }

  GameHarness h;
};

json Eagle(const std::string& name) {
  return {{"name", name}, {"tag", "Mob"}, {"active", false}, {"box", {{"size", {0.5, 0.5}}, {"trigger", true}}}};
}

// ---- gestures ----

enum class Move { None, Right, Left, Up, Drop };

struct GestureCase {
  const char* name;
  bool onLedge;  // standing above y = 2 (else on the ground, y about 1)
  float dx, dy;  // release minus press, screen pixels, up positive
  Move expect;
};
void PrintTo(const GestureCase& c, std::ostream* out) { *out << c.name; }

class Gestures : public testing::TestWithParam<GestureCase> {};

TEST_P(Gestures, FirstMatchingRuleActsAlone) {
  const GestureCase& g = GetParam();
  ClimbOptions options;
  if (g.onLedge) {
    options.climberAt = {0.0f, kLedgeY + 0.15f};
    options.extra = {Ledge("Scaffold")};
  }
  Climb climb(options);
  climb.C().CanReady();
  // The flip starts opposite to what a side jump sets, so each jump shows its own flip.
  const bool flipBefore = g.expect != Move::Left;
  climb.Rabbit().GetPart<Sprite>()->SetFlipX(flipBefore);
  const int soundsBefore = climb.Sounds();

  climb.h.Swipe(kScreenMiddle, kScreenMiddle + Vector2{g.dx, g.dy});

  const bool jumped = g.expect == Move::Right || g.expect == Move::Left || g.expect == Move::Up;
  EXPECT_EQ(climb.Fired("Jump"), jumped ? 1 : 0);
  EXPECT_EQ(climb.Sounds() - soundsBefore, jumped ? 1 : 0);
  EXPECT_EQ(climb.Rabbit().GetPart<Box>()->IsTrigger(), g.expect == Move::Drop);
  EXPECT_EQ(climb.C().IsGrounded(), g.expect == Move::None);
  EXPECT_EQ(climb.Rabbit().GetPart<Animator>()->GetBool("Grounded"), !jumped);
  if (jumped) {
    const float h = g.expect == Move::Right ? 5.3f : g.expect == Move::Left ? -5.3f : 0.0f;
    EXPECT_FLOAT_EQ(climb.Velocity().x, h);
    EXPECT_FLOAT_EQ(climb.Velocity().y, 32.0f);
    EXPECT_EQ(climb.C().SwipeLengthX(), 0.0f);
  }
  const bool flipAfter = g.expect == Move::Right ? false : g.expect == Move::Left ? true : flipBefore;
  EXPECT_EQ(climb.Rabbit().GetPart<Sprite>()->FlipX(), flipAfter);
  if (g.expect == Move::Drop) {
    EXPECT_EQ(climb.C().SwipeLengthX(), 0.0f);
    EXPECT_EQ(climb.C().SwipeLengthY(), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Climber, Gestures,
    testing::Values(GestureCase{"exactly40Right", false, 40, 0, Move::None},
                    GestureCase{"exactly40Left", false, -40, 0, Move::None},
                    GestureCase{"right41", false, 41, 0, Move::Right},
                    GestureCase{"left41", false, -41, 0, Move::Left},
                    GestureCase{"rightAndUp", false, 300, 500, Move::Right},
                    GestureCase{"tap", false, 0, 0, Move::Up},
                    GestureCase{"short39IsATap", false, 39, 0, Move::Up},
                    GestureCase{"shortLeft39IsATap", false, -39, 10, Move::Up},
                    GestureCase{"exactlyMinus90IsNotDown", true, 0, -90, Move::Up},
                    GestureCase{"minus90AndRightJumps", true, 100, -90, Move::Right},
                    GestureCase{"down91Drops", true, 0, -91, Move::Drop},
                    GestureCase{"downAndRightDropsOnly", true, 100, -100, Move::Drop},
                    GestureCase{"downAndLeftDropsOnly", true, -100, -100, Move::Drop},
                    GestureCase{"downOnGroundDoesNothing", false, 0, -100, Move::None},
                    GestureCase{"downAndRightOnGroundDoesNothing", false, 100, -100, Move::None}),
    CaseName());

TEST(Climber, PressDuringCountdownCountsForTheReleaseAfterIt) {
  Climb climb;
  // Before the countdown ends a whole swipe makes nothing, but its press is kept.
  climb.h.Swipe({100, 500}, {400, 500});
  EXPECT_TRUE(climb.C().IsGrounded());
  EXPECT_EQ(climb.C().StartPos(), (Vector2{100, 500}));
  EXPECT_EQ(climb.C().SwipeLengthX(), 0.0f);

  climb.h.Press({500, 800});
  climb.C().CanReady();
  EXPECT_TRUE(climb.h.Obj("PauseButton").ActiveSelf());
  climb.h.Frames(3);
  climb.h.Release({600, 800});
  EXPECT_EQ(climb.Fired("Jump"), 1);
  EXPECT_FLOAT_EQ(climb.Velocity().x, 5.3f);
}

TEST(Climber, PauseIgnoresReleasesButKeepsThePress) {
  Climb climb;
  climb.C().CanReady();
  climb.C().PauseGame();
  EXPECT_FALSE(climb.C().IsReady());
  climb.h.Frames(1);
  EXPECT_TRUE(climb.C().IsPaused());

  climb.h.Swipe({100, 100}, {300, 100});
  EXPECT_TRUE(climb.C().IsGrounded());
  EXPECT_EQ(climb.Fired("Jump"), 0);
  EXPECT_EQ(climb.C().StartPos(), (Vector2{100, 100}));

  // Resumed one frame later; a release then counts from the press made while paused.
  climb.h.Press({50, 100});
  climb.C().PauseGame();
  climb.h.Frames(1);
  EXPECT_TRUE(climb.C().IsReady());
  EXPECT_FALSE(climb.C().IsPaused());
  climb.h.Release({300, 100});
  EXPECT_EQ(climb.Fired("Jump"), 1);
  EXPECT_FLOAT_EQ(climb.Velocity().x, 5.3f);
}

TEST(Climber, GesturesInTheAirAreDiscardedOnLanding) {
  Climb climb;
  climb.C().CanReady();
  climb.h.Swipe(kScreenMiddle, kScreenMiddle);
  climb.h.Frames(5);
  // In the air: a right swipe and a down swipe, neither acts, and the vertical one is not kept.
  climb.h.Swipe(kScreenMiddle, kScreenMiddle + Vector2{200, -300});
  EXPECT_EQ(climb.C().SwipeLengthX(), 200.0f);
  EXPECT_EQ(climb.C().SwipeLengthY(), 0.0f);
  ASSERT_TRUE(climb.RunUntilGrounded());
  EXPECT_EQ(climb.C().SwipeLengthX(), 0.0f);
  climb.h.Frames(30);
  EXPECT_TRUE(climb.C().IsGrounded());
  EXPECT_EQ(climb.Fired("Jump"), 1);
}

TEST(Climber, NoGestureAfterTheRunEnded) {
  Climb climb;
  climb.C().CanReady();
  climb.C().MoveCamera();
  climb.h.Swipe({100, 100}, {400, 100});
  EXPECT_EQ(climb.C().StartPos(), (Vector2{0, 0}));
  EXPECT_EQ(climb.Fired("Jump"), 0);
}

// ---- landings, platforms, drop-through ----

TEST(Climber, EachRecordLandingAsksForOnePlatformAndOthersForNone) {
  Climb climb;
  climb.C().CanReady();
  ASSERT_EQ(climb.Platforms(), 1);  // the first platform, asked for at scene start
  const float groundY = climb.At().y;
  EXPECT_FLOAT_EQ(climb.C().PreLevel(), ClimbOptions{}.climberAt.y + 1.0f);  // from the start y
  auto platformAt = [&](float y) -> SceneObject& {
    for (SceneObject* p : climb.h.E().FindAllWithTag("Scaffold"))
      if (p->Position().y == y) return *p;
    throw std::runtime_error("no platform at " + std::to_string(y));
  };

  climb.JumpTo(platformAt(3).Position().x);
  const float firstY = climb.At().y;
  EXPECT_NEAR(firstY, 3.0f + 0.15f, 0.05f);
  EXPECT_EQ(climb.Platforms(), 2);
  EXPECT_EQ(platformAt(6).Position().y, 6.0f);
  EXPECT_NEAR(climb.C().PreLevel(), firstY + 1.0f, 1e-3f);
  EXPECT_EQ(climb.Camera().High(), RoundHalfEven(firstY + 2.0f));

  // Down to the ground (lower), back up to the same platform (equal): no platform asked for.
  climb.h.Swipe(kScreenMiddle, kScreenMiddle + Vector2{0, -200});
  ASSERT_TRUE(climb.RunUntilGrounded());
  EXPECT_NEAR(climb.At().y, groundY, 0.01f);
  EXPECT_EQ(climb.Camera().High(), RoundHalfEven(climb.At().y + 2.0f));
  climb.JumpTo(platformAt(3).Position().x);
  EXPECT_NEAR(climb.At().y, firstY, 0.01f);
  EXPECT_EQ(climb.Platforms(), 2);

  climb.JumpTo(platformAt(6).Position().x);
  EXPECT_NEAR(climb.At().y, 6.15f, 0.05f);
  EXPECT_EQ(climb.Platforms(), 3);
  EXPECT_EQ(platformAt(9).Position().y, 9.0f);
}

TEST(Climber, AnUndersideContactIsNoLanding) {
  ClimbOptions options;
  options.extra = {{{"name", "Ceiling"}, {"position", {-1, 2.5}}, {"box", {{"size", {1, 0.2}}}}}};
  Climb climb(options);
  climb.C().CanReady();
  const float groundY = climb.At().y;
  climb.h.Swipe(kScreenMiddle, kScreenMiddle);
  float highest = groundY;
  float groundedAt = groundY;  // the highest y at which the climber counted as standing
  for (int i = 0; i < 60; ++i) {
    climb.h.Frames(1);
    highest = std::max(highest, climb.At().y);
    if (climb.C().IsGrounded()) groundedAt = std::max(groundedAt, climb.At().y);
  }
  EXPECT_NEAR(groundedAt, groundY, 0.01f);
  EXPECT_LT(highest, 2.5f);  // it did hit the ceiling
  EXPECT_TRUE(climb.C().IsGrounded());
}

struct DropCase {
  const char* ledgeTag;
  bool solidAgain;  // turns solid on leaving the ledge and lands on the ground below
};
void PrintTo(const DropCase& c, std::ostream* out) { *out << c.ledgeTag; }

class DropThrough : public testing::TestWithParam<DropCase> {};

TEST_P(DropThrough, TurnsSolidOnlyOnLeavingAPlatformBody) {
  ClimbOptions options;
  options.climberAt = {0.0f, kLedgeY + 0.15f};
  options.extra = {Ledge(GetParam().ledgeTag)};
  Climb climb(options);
  climb.C().CanReady();
  const int platforms = climb.Platforms();
  climb.h.Swipe(kScreenMiddle, kScreenMiddle + Vector2{0, -200});
  ASSERT_TRUE(climb.Rabbit().GetPart<Box>()->IsTrigger());
  climb.h.Seconds(2.0f);
  if (GetParam().solidAgain) {
    EXPECT_FALSE(climb.Rabbit().GetPart<Box>()->IsTrigger());
    EXPECT_TRUE(climb.C().IsGrounded());
    EXPECT_NEAR(climb.At().y, 1.05f, 0.02f);
  } else {
    EXPECT_TRUE(climb.Rabbit().GetPart<Box>()->IsTrigger());
    EXPECT_FALSE(climb.C().IsGrounded());
    EXPECT_LT(climb.At().y, 0.0f);  // through the ground as well
  }
  EXPECT_EQ(climb.Platforms(), platforms);
}

INSTANTIATE_TEST_SUITE_P(Climber, DropThrough,
                         testing::Values(DropCase{"Scaffold", true}, DropCase{"Score", true},
                                         DropCase{"Untagged", false}),
                         CaseName());

// ---- enemy hit and capture ----

TEST(Climber, TimeAttackHitEndsTheRunAndFinishesOneSecondLater) {
  ClimbOptions options;
  options.climberAt = {0.0f, kLedgeY + 0.15f};
  options.extra = {Ledge("Scaffold"), Eagle("Eagle"), Eagle("Eagle2")};
  Climb climb(options);
  climb.C().CanReady();
  climb.h.Obj("PauseScreen").SetActive(true);
  const float highBefore = climb.Camera().High();

  climb.HitBy("Eagle");
  EXPECT_EQ(climb.Fired("Hurt"), 1);
  EXPECT_EQ(climb.Velocity(), (Vector2{0.0f, 13.0f}));
  EXPECT_EQ(climb.C().Gravity(), -20.0f);
  EXPECT_EQ(climb.Rabbit().GetPart<Box>()->Offset(), (Vector2{0.0f, 0.0f}));
  EXPECT_TRUE(climb.C().IsGameOver());
  EXPECT_FALSE(climb.C().IsReady());
  EXPECT_FALSE(climb.h.Obj("PauseButton").ActiveSelf());
  EXPECT_FALSE(climb.h.Obj("PauseScreen").ActiveSelf());
  EXPECT_EQ(climb.Camera().High(), highBefore);  // Time Attack does not move the camera on a hit
  const float hitY = climb.At().y;

  // One second later the camera's finish starts, from where the climber stood when it was
  // hit, not from the height its hop has taken it to.
  climb.h.Seconds(0.9f);
  EXPECT_FALSE(climb.Camera().IsReady());
  while (!climb.Camera().IsReady()) climb.h.Frames(1);
  EXPECT_GT(climb.At().y, hitY);  // still rising from the hop
  EXPECT_NEAR(climb.C().StandPos().y, hitY, 0.02f);
  EXPECT_FLOAT_EQ(climb.Camera().PlayerPos(), climb.C().StandPos().y + 1.0f);
  EXPECT_TRUE(climb.h.Comp<TAButton>("Buttons").IsGameOver());

  // A second enemy changes nothing.
  climb.HitBy("Eagle2");
  EXPECT_EQ(climb.Fired("Hurt"), 1);
  EXPECT_EQ(climb.C().Gravity(), -20.0f);

  // The time limit's end of the run closes a pause screen, but the run keeps its one finish.
  climb.h.Obj("PauseScreen").SetActive(true);
  climb.h.Seconds(0.5f);
  climb.C().MoveCamera();
  EXPECT_FALSE(climb.h.Obj("PauseScreen").ActiveSelf());
  const float before = climb.Camera().PlayerPos();
  climb.h.Seconds(1.1f);
  EXPECT_EQ(climb.Camera().PlayerPos(), before);
}

TEST(Climber, EndlessHitFinishesAtOnceAndSettlesTheCamera) {
  ClimbOptions options;
  options.scene = "EndLess";
  options.endless = true;
  options.climberAt = {0.0f, kLedgeY + 0.15f};
  options.extra = {Ledge("Scaffold"), Eagle("Eagle")};
  Climb climb(options);
  climb.C().CanReady();
  ASSERT_NE(dynamic_cast<ELPlayerController*>(&climb.C()), nullptr);

  climb.HitBy("Eagle");
  EXPECT_EQ(climb.Fired("Hurt"), 1);
  EXPECT_EQ(climb.C().Gravity(), -20.0f);
  EXPECT_EQ(climb.Rabbit().GetPart<Box>()->Offset(), (Vector2{0.0f, 0.0f}));
  EXPECT_FALSE(climb.h.Obj("PauseButton").ActiveSelf());
  EXPECT_EQ(climb.Camera().High(), RoundHalfEven(climb.At().y + 2.0f));
  // The Endless camera marks the run over the moment its finish is asked for.
  EXPECT_TRUE(climb.h.Comp<ELButton>("Buttons").IsGameOver());
}

struct CaptureCase {
  const char* name;
  bool endless;
  Vector2 offset;  // the box offset after the capture (authored: (0, 0.05))
  float gravity;
};
void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

class Capture : public testing::TestWithParam<CaptureCase> {};

TEST_P(Capture, StopsTheClimberAndEndsTheRunOnce) {
  const CaptureCase& c = GetParam();
  ClimbOptions options;
  options.endless = c.endless;
  options.scene = c.endless ? "EndLess" : "TimeAttack";
  options.extra = {Eagle("Eagle")};
  Climb climb(options);
  climb.C().CanReady();

  climb.C().CatchPlayer();
  EXPECT_TRUE(climb.C().IsGameOver());
  EXPECT_FALSE(climb.Rabbit().GetPart<Box>()->Enabled());
  EXPECT_EQ(climb.Rabbit().GetPart<Body>()->Type(), BodyType::Static);
  EXPECT_EQ(climb.Fired("Hurt"), 1);
  EXPECT_EQ(climb.Rabbit().GetPart<Box>()->Offset(), c.offset);
  EXPECT_EQ(climb.C().Gravity(), c.gravity);
  EXPECT_FALSE(climb.h.Obj("PauseButton").ActiveSelf());  // MoveCamera ran
  climb.h.Seconds(1.1f);
  EXPECT_TRUE(climb.h.Comp<TAButton>("Buttons").IsGameOver());
}

INSTANTIATE_TEST_SUITE_P(Climber, Capture,
                         testing::Values(CaptureCase{"TimeAttack", false, {0.0f, 0.05f}, -110.0f},
                                         CaptureCase{"Endless", true, {0.0f, 0.0f}, -5.0f}),
                         CaseName());

TEST(Climber, CaptureAfterAHitDoesNotEndTheRunAgain) {
  ClimbOptions options;
  options.scene = "EndLess";
  options.endless = true;
  options.extra = {Eagle("Eagle")};
  Climb climb(options);
  climb.C().CanReady();
  climb.HitBy("Eagle");
  climb.h.Obj("PauseButton").SetActive(true);

  climb.C().CatchPlayer();
  EXPECT_EQ(climb.Fired("Hurt"), 2);
  EXPECT_EQ(climb.C().Gravity(), -5.0f);
  EXPECT_TRUE(climb.h.Obj("PauseButton").ActiveSelf());  // MoveCamera did not run again
}

}  // namespace
}  // namespace sky::test
