/*
 * Plays a climb in an offline simulator with a scripted player and reports on it. The constructor
 * begins the simulator, finds the climber and connects it to the player through a PlayerHand. Each
 * Frame then lets the hand act, plays and times one engine frame, and counts a landing if the
 * climber stands higher than before. The hand is built on references to the engine, climber and
 * player, so it is declared last and destroyed first.
 */
#include "playtest/climbing_run.h"

#include <time.h>

#include <stdexcept>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/big_eagle_controller.h"
#include "climb/eagle_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "playtest/careful_player.h"
#include "playtest/dropping_player.h"
#include "playtest/player_hand.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky::playtest {

ClimbingRun::ClimbingRun(Options options) : ClimbingRun(std::move(options), SimProgramParts()) {}

ClimbingRun::ClimbingRun(Options options, const SimParts& parts) : options_(std::move(options)) {
  SimOptions sim;
  sim.scene = options_.scene;
  sim.seed = options_.seed;
  sim.character = options_.character;
  sim.offline = true;
  sim.keepReplays = options_.keepReplays;
  sim.seconds = 1e9;
  sim.dt = options_.frame;
  sim.screen = options_.screen;
  sim.prefs = options_.prefs;
  sim.scenesDir = options_.scenesDir;
  sim.assetsDir = options_.assetsDir;
  sim_ = std::make_unique<Simulator>(sim, parts);
  sim_->Begin();
  const char* name = options_.character == 2 ? "Squirrel" : "Rabbit";
  climber_ = GetEngine().Find(name);
  if (!climber_) throw std::runtime_error(options_.scene + " has no climber '" + name + "'");
  // The starting height is the first record, so standing at the start is no landing.
  record_ = climber_->Position().y;
  careful_ = std::make_unique<CarefulPlayer>(false, options_.bold);
  // DroppingPlayer holds just a reference to the careful player, so careful_ must go on owning it.
  // Otherwise ownership moves to player_ and careful_ is left null.
  if (options_.dropOnceAbove > 0.0f) player_ = std::make_unique<DroppingPlayer>(*careful_, options_.dropOnceAbove);
  else player_ = std::move(careful_);
  player_->Reset();
  hand_ = std::make_unique<PlayerHand>(GetEngine(), *climber_, *player_);
}

// Defined here because the header only forward-declares the types its unique_ptrs must delete.
ClimbingRun::~ClimbingRun() = default;

Engine& ClimbingRun::GetEngine() { return sim_->GetEngine(); }

const TAPlayerController& ClimbingRun::Climber() const { return hand_->Controller(); }

float ClimbingRun::Height() const { return climber_->Position().y; }

int ClimbingRun::ActiveObjects() {
  int active = 0;
  for (const SceneObject* o : GetEngine().AllObjects()) active += o->ActiveInHierarchy() && !o->IsTemplate();
  return active;
}

int ClimbingRun::Enemies() {
  int enemies = 0;
  for (const SceneObject* o : GetEngine().AllObjects())
    enemies += o->ActiveInHierarchy() && !o->IsTemplate() &&
               (o->GetComponent<EagleController>() || o->GetComponent<BigEagleController>());
  return enemies;
}

bool ClimbingRun::Ended() const { return Climber().IsGameOver(); }

double ClimbingRun::Frame() {
  // Repeated each frame, so that enemies which have appeared and a carrot used up since the last
  // one are dealt with before the engine runs.
  if (options_.untouchable) KeepUntouchable();
  hand_->BeforeFrame(options_.frame);
  // The thread's own processor time: what other programs on the machine do counts less.
  timespec start{}, end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  // The hand's work stays outside the two clock readings, so the cost of the player's forecasts is
  // not measured.
  sim_->PlayFrame(options_.frame);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  const double took = static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  hand_->AfterFrame(options_.frame);
  // The half unit keeps small differences in standing height from counting. With a record of 3.0,
  // standing at 3.4 changes nothing, while 5.0 adds a landing and becomes the record.
  if (Climber().IsGrounded() && climber_->Position().y > record_ + 0.5f) {
    record_ = climber_->Position().y;
    ++landings_;
  }
  return took;
}

// Small enemies lose the tag the climber reacts to; a carrot is always there for a big eagle.
void ClimbingRun::KeepUntouchable() {
  Engine& engine = GetEngine();
  for (SceneObject* mob : engine.FindAllWithTag(names::kMobTag)) {
    // Without the tag the next frame's search passes it over, and a bold player's Forecast of
    // run-ending enemies leaves it out.
    mob->SetTag("Untagged");
    // A bold climber jumps through them: their solid sensors would knock it aside.
    if (options_.bold)
      for (SceneObject* part : mob->Children())
        if (part->GetPart<Box>() && !part->GetPart<Box>()->IsTrigger()) part->GetPart<Box>()->SetEnabled(false);
  }
  if (!engine.GetPrefs().GetBool(keys::kHasCarrot, false)) engine.GetPrefs().SetBool(keys::kHasCarrot, true);
}

}  // namespace sky::playtest
