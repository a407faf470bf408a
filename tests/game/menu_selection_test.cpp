// The menu's character selection in the real "Menu" scene: eagles, picks, the fade and the
// scene it opens, and the chosen climber kept across scene changes.
#include <gtest/gtest.h>

#include "menu_sim_harness.h"
#include "platform/gfx/camera.h"
#include "platform/gfx/sprite.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_rect.h"
#include "shell/pref_keys.h"

namespace sky::test {
namespace {

// One frame at 60 a second. Times a speed it gives the distance covered in a frame, which sets
// most of the tolerances below.
constexpr float kStep = 1.0f / 60.0f;

// A finished tutorial lets a pick open the chosen mode directly; otherwise the Tutorial scene
// comes first. The carrot decides whether the chest's eagle rises with the pick.
std::vector<SimOptions::Pref> RulesRead(bool tutorialDone, bool hasCarrot = false) {
  return {BoolPref(keys::kRuleTA, true), BoolPref(keys::kRuleEL, true),
          BoolPref(keys::kTutorial, tutorialDone), BoolPref(keys::kHasCarrot, hasCarrot)};
}

using MenuSelection = MenuTest;

TEST_F(MenuSelection, FirstStartRoutesThroughTheTutorialAndStoresTheMode) {
  struct Case { const char* button; const char* rulesOk; const char* mode; };
  for (const Case& c : {Case{"Time Attack Button", "TA Rules/OK Button", "TimeAttack"},
                        Case{"Endless Button", "EL Rules/OK Button", "EndLess"}}) {
    SCOPED_TRACE(c.mode);
    MenuSim sim;  // a new device: no "tutorial", no rules read
    sim.Click(c.button);
    sim.Click(c.rulesOk);
    // The prompt comes up only when the eagles have arrived, so waiting for it also waits out the
    // flight.
    ASSERT_TRUE(sim.RunUntil([&] { return sim.Active("Charactor Prompt"); }));
    sim.Click("Rabbit Tap");
    ASSERT_TRUE(sim.RunUntil([&] { return sim.E().ActiveSceneName() != "Menu"; }, 2.0));
    EXPECT_EQ(sim.E().ActiveSceneName(), "Tutorial");
    // The whole list is compared, so a brief load of the mode's own scene before the tutorial
    // would fail.
    EXPECT_EQ(sim.E().Loads(), (std::vector<std::string>{"Menu", "Tutorial"}));
    // The mode is stored by name, so the choice is not lost when the tutorial is opened in its
    // place.
    EXPECT_EQ(sim.E().GetPrefs().GetString(keys::kTutorialName, ""), c.mode);
    EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), 1);
  }
}

TEST_F(MenuSelection, SquirrelOpensTimeAttackAfterTheFadeAndStaysChosenAcrossScenes) {
  MenuSim sim(RulesRead(true));
  sim.Click("Time Attack Button");
  ASSERT_TRUE(sim.RunUntil([&] { return sim.Active("Charactor Prompt"); }));
  // Heights before the pick, so that the rise can be measured as a difference.
  const float rabbitY = sim.Obj("Rabbit Eagle").Position().y;
  const float squirrelY = sim.Obj("Squirrel Eagle").Position().y;
  sim.Click("Squirrel Tap");
  const double tapped = sim.Now();
  EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), 2);
  EXPECT_TRUE(sim.Active("Fade Out"));

  sim.For(0.5);
  // A second pick changes nothing: not the climber, not the other eagle.
  sim.Call("MenuController", "SelectRabbit");
  // One frame, so that a rise wrongly started by the second pick would show in the rabbit's
  // height.
  sim.Frames(1);
  EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), 2);
  EXPECT_FLOAT_EQ(sim.Obj("Rabbit Eagle").Position().y, rabbitY);
  // Rising at 4 units a second for half a second gives 2 units; three frames of slack allow 0.2
  // either way.
  EXPECT_NEAR(sim.Obj("Squirrel Eagle").Position().y - squirrelY, 4.0f * 0.5f, 4.0f * 3 * kStep);
  const Color fade = sim.Obj("Fade Out").GetPart<Image>()->GetColor();
  // The sum is zero only if the fade is black, as colour parts are not negative.
  EXPECT_EQ(fade.r + fade.g + fade.b, 0.0f);
  // Half opaque after half a second, which fits the scene change one second after the tap.
  EXPECT_NEAR(fade.a, 0.5f, 3 * kStep);

  ASSERT_TRUE(sim.RunUntil([&] { return sim.E().ActiveSceneName() != "Menu"; }, 2.0));
  EXPECT_EQ(sim.E().ActiveSceneName(), "TimeAttack");
  EXPECT_NEAR(sim.Now() - tapped, 1.0, 3 * kStep);
  EXPECT_EQ(sim.E().GetPrefs().GetString(keys::kTutorialName, ""), "");  // not routed
  // Goes through a mode scene and back to the menu, since neither the menu's start nor another
  // scene may reset the choice.
  for (const char* next : {"Menu", "EndLess", "Menu"}) {
    sim.E().LoadScene(next);
    sim.Frames(2);
    EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), 2) << "after loading " << next;
  }
}

TEST_F(MenuSelection, OnlyEndlessBringsTheChestsEagle) {
  struct Case { const char* select; bool brought; };
  for (const Case& c : {Case{"SelectTimeAttack", false}, Case{"SelectEndLess", true}}) {
    SCOPED_TRACE(c.select);
    MenuSim sim(RulesRead(true));
    const Vector2 start = sim.Obj("Chest Eagle").Position();
    sim.Call("MenuButton", c.select);
    sim.For(2.0);
    const Vector2 now = sim.Obj("Chest Eagle").Position();
    if (c.brought) {
      EXPECT_GE(now.x, MenuController::kChestArrivedX);
      // The flight ends on the first frame at or past the mark, so at 6 units a second the
      // overshoot stays below 0.1.
      EXPECT_LT(now.x, MenuController::kChestArrivedX + 6.0f * kStep);
    } else {
      // Exact, because in Time Attack the chest's eagle must not set out at all.
      EXPECT_EQ(now.x, start.x);
    }
    EXPECT_EQ(now.y, start.y);
    EXPECT_TRUE(sim.Obj("Chest Eagle").GetPart<Sprite>()->FlipX());  // faces its way in either mode
  }
}

TEST_F(MenuSelection, CancelSendsTheEaglesBackAndASecondChoiceTurnsThemWhereTheyAre) {
  MenuSim sim(RulesRead(true));
  // The references stay usable because this test never loads another scene.
  SceneObject& rabbit = sim.Obj("Rabbit Eagle");
  SceneObject& squirrel = sim.Obj("Squirrel Eagle");
  const float y = rabbit.Position().y;
  sim.Call("MenuButton", "SelectTimeAttack");
  sim.For(0.2);
  const float inbound = rabbit.Position().x;
  // From -4, 0.2 seconds at 6 units a second gives -2.8, give or take one frame.
  EXPECT_NEAR(inbound, -4.0f + 6.0f * 0.2f, 6.0f * kStep);

  sim.Call("MenuButton", "Cancel");
  // The flips change in the call itself, before any frame has run.
  EXPECT_FALSE(rabbit.GetPart<Sprite>()->FlipX());
  EXPECT_TRUE(squirrel.GetPart<Sprite>()->FlipX());
  sim.For(0.1);
  const float turned = rabbit.Position().x;
  // Flying out is faster than flying in: 7 units a second, so 0.7 units in this tenth of a second.
  EXPECT_NEAR(turned, inbound - 7.0f * 0.1f, 7.0f * kStep);
  // The two eagles mirror each other about x = 0, so the squirrel needs no numbers of its own.
  EXPECT_FLOAT_EQ(squirrel.Position().x, -turned);

  sim.Call("MenuButton", "SelectTimeAttack");
  EXPECT_TRUE(rabbit.GetPart<Sprite>()->FlipX());
  EXPECT_FALSE(squirrel.GetPart<Sprite>()->FlipX());
  sim.Frames(1);
  EXPECT_GT(rabbit.Position().x, turned);  // back towards the middle from where it was
  ASSERT_TRUE(sim.RunUntil([&] { return sim.Active("Charactor Prompt"); }));
  EXPECT_GE(rabbit.Position().x, MenuController::kArrivedX);
  EXPECT_LT(rabbit.Position().x, MenuController::kArrivedX + 6.0f * kStep);
  EXPECT_FLOAT_EQ(squirrel.Position().x, -rabbit.Position().x);

  sim.Call("MenuButton", "Cancel");
  EXPECT_FALSE(sim.Active("Charactor Prompt"));
  sim.For(2.0);
  EXPECT_LE(rabbit.Position().x, MenuController::kBackX);
  // The way out overshoots by less than one frame at 7 units a second, about 0.117.
  EXPECT_GT(rabbit.Position().x, MenuController::kBackX - 7.0f * kStep);
  EXPECT_LE(sim.Obj("Chest Eagle").Position().x, MenuController::kChestBackX);
  // Only a pick lifts an eagle; choosing and cancelling must leave the heights exactly as they
  // were.
  EXPECT_EQ(rabbit.Position().y, y);
  EXPECT_EQ(squirrel.Position().y, y);
}

// Endless brings the chest; a cancel sends it out, and Time Attack chosen a moment later once
// stopped it half-way, at the view's left edge, for the rest of the visit.
TEST_F(MenuSelection, TheChestsEagleFinishesFlyingOutWhenTimeAttackFollowsACancel) {
  // Both gaps choose Time Attack while the chest's eagle is still on its way out, at two different
  // points of the flight.
  for (const double gap : {0.15, 0.3}) {
    SCOPED_TRACE(gap);
    MenuSim sim(RulesRead(true));
    SceneObject& chest = sim.Obj("Chest Eagle");
    sim.Call("MenuButton", "SelectEndLess");
    sim.For(2.0);
    // Without a full arrival the cancel would not start from the place this test is about.
    ASSERT_GE(chest.Position().x, MenuController::kChestArrivedX);
    sim.Call("MenuButton", "Cancel");
    sim.For(gap);
    sim.Call("MenuButton", "SelectTimeAttack");
    EXPECT_FALSE(chest.GetPart<Sprite>()->FlipX()) << "it keeps facing the way it flies";
    sim.For(1.0);
    EXPECT_LE(chest.Position().x, MenuController::kChestBackX);
    // The bound is one frame's travel at 13 units a second, about 0.217.
    EXPECT_GT(chest.Position().x, MenuController::kChestBackX - 13.0f * kStep);
    // Endless calls it back in from there.
    sim.Call("MenuButton", "Cancel");
    // The Cancel before this is needed to open the touch lock, or the choice of Endless would be
    // ignored.
    sim.Call("MenuButton", "SelectEndLess");
    EXPECT_TRUE(chest.GetPart<Sprite>()->FlipX());
    sim.For(2.0);
    EXPECT_GE(chest.Position().x, MenuController::kChestArrivedX);
  }
}

TEST_F(MenuSelection, APickDuringTheFlyInRisesWhileItKeepsFlying) {
  MenuSim sim(RulesRead(true));
  SceneObject& rabbit = sim.Obj("Rabbit Eagle");
  const Vector2 start = rabbit.Position();
  sim.Call("MenuButton", "SelectTimeAttack");
  sim.For(0.1);
  sim.Call("MenuController", "SelectRabbit");
  sim.For(0.2);
  // The eagle has flown for 0.3 seconds in all, about 1.8 units. Asking for 0.25 seconds' worth,
  // 1.5 units, leaves three frames of slack and still fails if the pick stopped the flight after
  // 0.1.
  EXPECT_GT(rabbit.Position().x, start.x + 6.0f * 0.25f);
  // Likewise the rise had 0.2 seconds, about 0.8 units, and 0.6 is asked for.
  EXPECT_GT(rabbit.Position().y, start.y + 4.0f * 0.15f);
  EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), 1);
}

TEST_F(MenuSelection, TheChestsEagleRisesWithThePickOnlyWhenACarrotIsCarried) {
  for (bool carrot : {false, true}) {
    SCOPED_TRACE(carrot ? "carrot" : "no carrot");
    MenuSim sim(RulesRead(true, carrot));
    sim.Call("MenuButton", "SelectEndLess");
    sim.For(1.0);
    // Both heights are taken before the pick, after a second of flying in.
    const float chestY = sim.Obj("Chest Eagle").Position().y;
    const float rabbitY = sim.Obj("Rabbit Eagle").Position().y;
    sim.Click("Rabbit Tap");
    sim.For(0.5);
    const float rose = sim.Obj("Rabbit Eagle").Position().y - rabbitY;
    EXPECT_GT(rose, 4.0f * 0.5f);
    // Measured against the rabbit's own rise in the same run, so the exact number of frames does
    // not matter: the chest goes up by the same amount or not at all.
    EXPECT_FLOAT_EQ(sim.Obj("Chest Eagle").Position().y - chestY, carrot ? rose : 0.0f);
  }
}

// Where a world point shows on the run's screen, in pixels from the bottom left.
Vector2 OnScreen(MenuSim& sim, Vector2 world) {
  const SceneObject& camera = sim.Obj("Main Camera");
  const Vector2 screen = sim.Screen();
  // Height() is the view's height in world units. If it were 9.6 on a 1080x1920 screen, a unit
  // would be 200 pixels, and a point one unit right of the camera would land at (740, 960).
  const float pixelsPerUnit = screen.y / camera.GetPart<Camera>()->Height();
  // The camera looks at the middle of the screen, hence the added half. One scale serves both
  // axes, so a wider screen shows more world and does not stretch it.
  return (world - camera.Position()) * pixelsPerUnit + screen * 0.5f;
}

// On the reference screen, a taller one and a wider one (the canvas scales by the narrower fit).
TEST_F(MenuSelection, TheCharactersAreTheirOwnTapTargetsFromTheMomentTheyFlyIn) {
  // The rider is given by its path under the eagle, so its world position moves with the eagle's.
  struct Case { const char* tap; const char* eagle; const char* rider; int32_t charactor; Vector2 screen; };
  const Case cases[] = {
      {"Rabbit Tap", "Rabbit Eagle", "Rabbit Eagle/Rabbit", 1, {1080.0f, 1920.0f}},
      {"Squirrel Tap", "Squirrel Eagle", "Squirrel Eagle/Squirrel", 2, {1080.0f, 1920.0f}},
      {"Rabbit Tap", "Rabbit Eagle", "Rabbit Eagle/Rabbit", 1, {720.0f, 1600.0f}},
      {"Squirrel Tap", "Squirrel Eagle", "Squirrel Eagle/Squirrel", 2, {1200.0f, 1920.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tap) + " on " + std::to_string(static_cast<int>(c.screen.x)) + "x" +
                 std::to_string(static_cast<int>(c.screen.y)));
    MenuSim sim(RulesRead(true), c.screen);
    EXPECT_FALSE(sim.Active(c.tap));  // nothing to pick before a mode is chosen
    sim.Call("MenuButton", "SelectTimeAttack");
    sim.Frames(1);
    float lastX = 0.0f;
    for (int moment = 0; moment < 3; ++moment) {
      // Resolved anew at each moment, because the target has to move along with the eagle; a
      // rectangle kept from the first moment would fall behind.
      const PixelRect tap = ScreenRect::Resolve(sim.Obj(c.tap), c.screen);
      EXPECT_TRUE(tap.Contains(OnScreen(sim, sim.Obj(c.eagle).Position()))) << "moment " << moment;
      EXPECT_TRUE(tap.Contains(OnScreen(sim, sim.Obj(c.rider).Position()))) << "moment " << moment;
      // At the first moment there is no earlier place to compare with.
      if (moment > 0) {
        EXPECT_NE(tap.Centre().x, lastX);  // it follows the flight
      }
      lastX = tap.Centre().x;
      sim.For(0.1);
    }
    // The tap has to come in mid-flight; after the arrival the sideways check below would have
    // nothing to measure.
    ASSERT_FALSE(sim.Active("Charactor Prompt"));  // still flying in
    SceneObject& eagle = sim.Obj(c.eagle);
    const Vector2 tapped = eagle.Position();
    sim.Click(c.tap);
    EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), c.charactor);
    EXPECT_TRUE(sim.Active("Fade Out"));
    // The target goes away with the pick, so it cannot be tapped twice.
    EXPECT_FALSE(sim.Active(c.tap));
    sim.For(0.2);
    // The absolute value is needed because the two eagles fly in opposite directions. In 0.2
    // seconds they cover about 1.2 units, and 0.9 is asked for.
    EXPECT_GT(std::abs(eagle.Position().x - tapped.x), 6.0f * 0.15f);  // still flying sideways
    EXPECT_GT(eagle.Position().y - tapped.y, 4.0f * 0.15f);            // while it rises
    ASSERT_TRUE(sim.RunUntil([&] { return sim.E().ActiveSceneName() != "Menu"; }, 2.0));
    EXPECT_EQ(sim.E().ActiveSceneName(), "TimeAttack");
  }
}

// Outside the choice of a mode the tap targets are hidden, so the eagles flying out take no
// presses meant for the menu behind them.
TEST_F(MenuSelection, TheTapTargetsHideOutsideTheChoiceOfAMode) {
  MenuSim sim(RulesRead(true));
  EXPECT_FALSE(sim.Active("Rabbit Tap"));
  EXPECT_FALSE(sim.Active("Squirrel Tap"));
  sim.Call("MenuButton", "SelectTimeAttack");
  // Cancels part of the way in, so that the eagles are still near the view when they turn back.
  sim.For(0.3);
  sim.Click("Cancel Button");
  sim.Frames(1);
  for (const char* tap : {"Rabbit Tap", "Squirrel Tap"}) EXPECT_FALSE(sim.Active(tap)) << tap;
  const Vector2 flyingOut = OnScreen(sim, sim.Obj("Rabbit Eagle").Position());
  // A raw press at the eagle's place on the screen, not a click by name, so that the menu itself
  // has to find what lies under the finger.
  sim.E().GetInput().Press(flyingOut);
  sim.Frames(1);
  // No control may hold the press, neither a hidden target nor anything else at that point.
  EXPECT_EQ(sim.E().PressedControl(), nullptr);
  // The press is let go and given a frame, so that a pick made on release would show as a fade
  // below.
  sim.E().GetInput().Release(flyingOut);
  sim.Frames(1);
  EXPECT_FALSE(sim.Active("Fade Out"));
  sim.For(0.5);  // the mode buttons back in place
  sim.Click("Endless Button");
  sim.For(0.8);  // the squirrel's eagle on the screen again
  sim.Click("Squirrel Tap");
  EXPECT_EQ(MenuController::GetCharactorNum(sim.E()), 2);
  ASSERT_TRUE(sim.RunUntil([&] { return sim.E().ActiveSceneName() != "Menu"; }, 2.0));
  EXPECT_EQ(sim.E().ActiveSceneName(), "EndLess");
}

TEST_F(MenuSelection, TheRabbitAndTheSquirrelTurnWithTheirEagles) {
  MenuSim sim(RulesRead(true));
  // The two start values are filled in before the first choice and serve as the reference for
  // every later step.
  struct Pair { SceneObject& eagle; SceneObject& rider; bool startFlip = false; float startX = 0.0f; };
  Pair pairs[] = {{sim.Obj("Rabbit Eagle"), sim.Obj("Rabbit Eagle/Rabbit")},
                  {sim.Obj("Squirrel Eagle"), sim.Obj("Squirrel Eagle/Squirrel")}};
  for (Pair& p : pairs) {
    p.startFlip = p.eagle.GetPart<Sprite>()->FlipX();
    p.startX = p.rider.LocalPosition().x;
  }
  // In, out and in again, with no frames between the steps: rider and eagle have to turn in the
  // same call, or they would face different ways for a frame.
  for (const char* step : {"SelectTimeAttack", "Cancel", "SelectEndLess"}) {
    SCOPED_TRACE(step);
    sim.Call("MenuButton", step);
    for (const Pair& p : pairs) {
      SCOPED_TRACE(p.rider.Name());
      // The eagles' art faces left and the riders' right: facing one way, their flips differ.
      EXPECT_NE(p.rider.GetPart<Sprite>()->FlipX(), p.eagle.GetPart<Sprite>()->FlipX());
      const bool turned = p.eagle.GetPart<Sprite>()->FlipX() != p.startFlip;
      // A turned eagle carries its rider at the mirrored offset, so a rider that sat at 0.3 sits
      // at -0.3. Flipping the sprite alone would leave it on the wrong side of the eagle's body.
      EXPECT_FLOAT_EQ(p.rider.LocalPosition().x, turned ? -p.startX : p.startX);
    }
  }
}

}  // namespace
}  // namespace sky::test
