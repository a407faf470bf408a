// Pointer events that arrive between two frames stay apart, each with its own position: a
// swipe pressed and released in one frame (a quick flick, or a stalled frame) is still the swipe
// it was, and two taps in one frame are two taps, in the climb and in the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/case_name.h"
#include "menu_sim_harness.h"
#include "platform/gfx/animator.h"
#include "platform/physics/body.h"
#include "platform/system/system_recorder.h"
#include "real_climb.h"

namespace sky::test {
namespace {

enum class Feed { Press, Move, Release };
struct Fed {
  Feed kind;
  Vector2 at;
};
constexpr auto kPress = Feed::Press;
constexpr auto kMove = Feed::Move;
constexpr auto kRelease = Feed::Release;

struct ClimbCase {
  std::string name;
  std::vector<Fed> events;  // fed before one frame
  float frameTime;
  float speedX;  // the jump's horizontal speed
  int jumps;
  std::vector<Fed> before = {};  // fed before the frame ahead of it
};
void PrintTo(const ClimbCase& c, std::ostream* os) { *os << c.name; }

class FoldedGestures : public testing::TestWithParam<ClimbCase> {};

TEST_P(FoldedGestures, ClimbMakesTheGestureThatWasMade) {
  const ClimbCase& c = GetParam();
  RealClimb run("TimeAttack", 2);
  run.HoldEnemiesBack();
  run.Until(3.3);
  ASSERT_TRUE(run.Controller().IsReady());
  ASSERT_TRUE(run.Controller().IsGrounded());
  Input& in = run.E().GetInput();
  auto feed = [&](const std::vector<Fed>& events) {
    for (const Fed& e : events) {
      if (e.kind == kPress) in.Press(e.at);
      if (e.kind == kMove) in.Move(e.at);
      if (e.kind == kRelease) in.Release(e.at);
    }
  };
  if (!c.before.empty()) {
    feed(c.before);
    run.Sim().PlayFrame(1.0f / 60);
  }
  feed(c.events);
  run.Sim().PlayFrame(c.frameTime);
  EXPECT_FALSE(run.Controller().IsGrounded()) << "no jump";
  EXPECT_FLOAT_EQ(run.Climber().GetPart<Body>()->Velocity().x, c.speedX);
  const auto& triggers = run.Climber().GetPart<Animator>()->TriggerCounts();
  EXPECT_EQ(triggers.count("Jump") ? triggers.at("Jump") : 0, c.jumps);
}

const Vector2 kFrom{540.0f, 900.0f};
INSTANTIATE_TEST_SUITE_P(
    Climb, FoldedGestures,
    testing::Values(
        ClimbCase{"FlickRightInOneFrame", {{kPress, kFrom}, {kRelease, kFrom + Vector2{200, 0}}}, 1.0f / 60, 5.3f, 1},
        ClimbCase{"FlickLeftInOneFrame", {{kPress, kFrom}, {kRelease, kFrom - Vector2{200, 0}}}, 1.0f / 60, -5.3f, 1},
        ClimbCase{"StallOf200msMidSwipe",
                  {{kPress, kFrom}, {kMove, kFrom + Vector2{60, 0}}, {kMove, kFrom + Vector2{150, 0}},
                   {kRelease, kFrom + Vector2{200, 0}}},
                  0.2f, 5.3f, 1},
        // The second tap comes while the climber is in the air: one jump, straight up.
        ClimbCase{"TwoTapsInOneFrame",
                  {{kPress, kFrom}, {kRelease, kFrom}, {kPress, kFrom + Vector2{300, 0}},
                   {kRelease, kFrom + Vector2{300, 0}}},
                  1.0f / 60, 0.0f, 1},
        // A swipe's release and the next press in one frame: the swipe still counts from its
        // own press.
        ClimbCase{"ReleaseAndTheNextPressInOneFrame",
                  {{kRelease, kFrom + Vector2{200, 0}}, {kPress, kFrom - Vector2{100, 0}}},
                  1.0f / 60, 5.3f, 1, {{kPress, kFrom}}}),
    CaseName());

// A tap on Time Attack and then one on Share in one frame: both act, in that order. The second
// press once took the first one's place: Share fired and Time Attack was lost.
using MenuPointer = MenuTest;
TEST_F(MenuPointer, TwoTapsInOneFrameAreTwoClicks) {
  MenuSim sim({BoolPref("ruleTA", true), BoolPref("tutorial", true)});
  auto centre = [&](const char* name) { return ScreenRect::Resolve(sim.Obj(name), sim.Screen()).Centre(); };
  const Vector2 mode = centre("Time Attack Button");
  const Vector2 share = centre("Share Button");
  Input& in = sim.E().GetInput();
  in.Press(mode);
  in.Release(mode);
  in.Press(share);
  in.Release(share);
  sim.Frames(1);
  EXPECT_EQ(sim.Sim().System().SharedItems().size(), 1u);
  EXPECT_TRUE(sim.RunUntil([&] { return sim.Active("Charactor Prompt"); })) << "Time Attack was lost";
}

}  // namespace
}  // namespace sky::test
