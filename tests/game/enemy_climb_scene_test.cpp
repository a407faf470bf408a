// The big eagle in the real climb scenes, with the real climbers and cameras: a grab ends the
// run through the climber's CatchPlayer and the camera's finish, and the carrot the climber
// carries is taken instead, once. The enemy generator is switched off so that only the big eagle
// the test sends meets the climber.
#include <gtest/gtest.h>

#include <string>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/big_eagle_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "shell/pref_keys.h"

namespace sky {
namespace {

class ClimbRun {
 public:
  ClimbRun(const std::string& scene, bool hasCarrot) {
    SimOptions o;
    o.scene = scene;
    o.character = 1;
    o.seconds = 60.0;
    if (hasCarrot) o.prefs.push_back({keys::kHasCarrot, "bool", "true"});
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    sim_->Begin();
    E().Find("EnemyGenerator")->SetActive(false);
    sim_->RunUntil(4.0);  // the countdown is over
  }

  Engine& E() { return sim_->GetEngine(); }
  SceneObject& Climber() { return *E().FindWithTag("Player"); }
  TAPlayerController& Controller() { return *Climber().GetComponent<TAPlayerController>(); }

  // A copy of a big enemy template, placed to the climber's left so that it flies into it.
  BigEagleController& Send(const std::string& templ) {
    const SceneObject* source = nullptr;
    for (SceneObject* o : E().AllObjects())
      if (o->IsTemplate() && o->Name() == templ) source = o;
    const Vector2 at = Climber().Position();
    SceneObject& copy = E().Instantiate(*source, {at.x - 1.5f, at.y + 0.3f});
    return *copy.GetComponent<BigEagleController>();
  }

  void RunFor(double seconds) { sim_->RunUntil(E().Time() + seconds); }

 private:
  std::unique_ptr<Simulator> sim_;
};

TEST(EnemyClimbScene, AGrabEndsTheRunThroughTheClimberAndTheCamerasFinish) {
  for (const char* scene : {"EndLess", "TimeAttack"}) {
    SCOPED_TRACE(scene);
    ClimbRun run(scene, false);
    ASSERT_TRUE(run.Controller().IsReady());
    const Vector2 start = run.Climber().Position();
    BigEagleController& eagle = run.Send("Big Eagle");
    run.RunFor(1.5);
    ASSERT_TRUE(eagle.CatchedPlayer());
    EXPECT_EQ(run.Climber().Parent(), &eagle.Object());
    EXPECT_TRUE(run.Controller().IsGameOver());
    EXPECT_EQ(run.Climber().GetPart<Body>()->Type(), BodyType::Static);
    EXPECT_FALSE(run.Climber().GetPart<Box>()->Enabled());
    EXPECT_FLOAT_EQ(run.Climber().Position().x, start.x);
    EXPECT_NEAR(eagle.Object().Position().y - run.Climber().Position().y, 1.0f, 1e-4);
    EXPECT_GT(run.Climber().Position().y, start.y);  // carried up

    // The camera's finish: the result panel comes up once the view has swept the column.
    SceneObject& result = *run.E().Find("Result Panel");
    EXPECT_FALSE(result.ActiveSelf());
    run.RunFor(6.0);
    EXPECT_TRUE(result.ActiveSelf());
  }
}

TEST(EnemyClimbScene, TheCarrotShownAtStartIsTakenOnceAndThenTheClimberIsGrabbed) {
  ClimbRun run("EndLess", true);
  SceneObject* carrot = run.E().FindWithTag("Carrot");
  ASSERT_NE(carrot, nullptr);
  EXPECT_EQ(carrot->Parent(), &run.Climber());

  BigEagleController& first = run.Send("Big Dragon");
  run.RunFor(1.5);
  ASSERT_TRUE(first.CatchedCarrot());
  EXPECT_FALSE(run.E().GetPrefs().GetBool(keys::kHasCarrot, true));
  EXPECT_EQ(carrot->Parent(), &first.Object());
  EXPECT_FLOAT_EQ(carrot->LocalScale().x, 0.8f * 1.5f);  // larger under a dragon
  EXPECT_EQ(run.Climber().Parent(), nullptr);
  EXPECT_FALSE(run.Controller().IsGameOver());
  EXPECT_TRUE(run.Controller().IsReady());
  run.RunFor(6.0);
  EXPECT_FALSE(first.Object().ActiveSelf());
  EXPECT_FALSE(carrot->ActiveInHierarchy());

  BigEagleController& second = run.Send("Big Eagle");
  run.RunFor(1.5);
  EXPECT_TRUE(second.CatchedPlayer());
  EXPECT_TRUE(run.Controller().IsGameOver());

  // The next climb starts without a carrot.
  run.E().LoadScene("EndLess");
  run.RunFor(0.1);
  EXPECT_EQ(run.E().FindWithTag("Carrot"), nullptr);
}

}  // namespace
}  // namespace sky
