#pragma once
// One of the game's own climb scenes run headless at a chosen frame time, for the faults that
// show only in the real scene layout: the finish sweep, the column's walls, dropping through.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/score_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "shell/names.h"

namespace sky::test {

class RealClimb {
 public:
  // The first climber (the rabbit) in `scene`; `script` holds input lines as the simulator reads
  // them ("T swipe X0 Y0 X1 Y1").
  RealClimb(const std::string& scene, uint64_t seed, double dt = 1.0 / 60.0,
            const std::string& script = "") {
    SimOptions o;
    o.scene = scene;
    o.seed = seed;
    o.dt = dt;
    o.character = 1;
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    std::istringstream in(script);
    sim_->SetScript(InputScript::Parse(in, dt));
    sim_->Begin();
  }

  Engine& E() { return sim_->GetEngine(); }
  Simulator& Sim() { return *sim_; }
  double Now() { return E().Time(); }
  void Until(double seconds) { sim_->RunUntil(seconds); }
  SceneObject& Obj(const char* name) { return *E().Find(name); }
  SceneObject& Climber() { return Obj("Rabbit"); }
  TAPlayerController& Controller() { return *Climber().GetComponent<TAPlayerController>(); }
  int Score() { return Obj("Score Counter").GetComponent<ScoreController>()->Score(); }
  void HoldEnemiesBack() { Obj("EnemyGenerator").SetActive(false); }

  // A gesture from the middle of the screen, released `dx` pixels to the side and `dy` up, as a
  // finger makes it: the press in one frame, the release a frame or two later.
  void Swipe(float dx, float dy) {
    const Vector2 from{540.0f, 900.0f};
    const double frame = sim_->Options().dt;
    E().GetInput().Press(from);
    Until(Now() + frame * 1.5);
    E().GetInput().Release({from.x + dx, from.y + dy});
    Until(Now() + frame * 1.5);
  }

  std::vector<SceneObject*> Platforms() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : E().AllObjects())
      if (!o->IsTemplate() &&
          (o->CompareTag(names::kScaffoldTag) || o->CompareTag(names::kScoreTag)))
        out.push_back(o);
    return out;
  }

  // A gesture towards the lowest platform above a standing climber (a tap when it is in the
  // climber's lane); false when the climber is in the air.
  bool JumpTowardsNextPlatform() {
    if (!Controller().IsGrounded()) return false;
    const Vector2 at = Climber().Position();
    const SceneObject* next = nullptr;
    for (SceneObject* p : Platforms())
      if (p->Position().y > at.y && (!next || p->Position().y < next->Position().y)) next = p;
    if (!next) return false;
    const float dx = next->Position().x - at.x;
    Swipe(dx > 1.0f ? 200.0f : dx < -1.0f ? -200.0f : 0.0f, 0.0f);
    return true;
  }

 private:
  std::unique_ptr<Simulator> sim_;
};

}  // namespace sky::test
