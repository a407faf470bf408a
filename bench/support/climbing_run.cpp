/*
 * Plays a simulated climb one fixed step at a time and times each step. The constructor starts the
 * simulator and looks up the climber; after that each Frame prepares the scene, feeds in at most
 * one half of a gesture, runs the engine and counts landings. A gesture spans two frames, with the
 * pending release kept in between.
 */
#include "support/climbing_run.h"

#include <time.h>

#include <cmath>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/ta_player_controller.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "playtest/careful_player.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky::bench {

namespace {

constexpr Vector2 kPressAt{540.0f, 900.0f};
constexpr float kSwipe = 200.0f;  // pixels, well past the gesture thresholds

bool IsPlatform(const SceneObject& o) {
  return !o.IsTemplate() && o.ActiveInHierarchy() &&
         (o.CompareTag(names::kScaffoldTag) || o.CompareTag(names::kScoreTag));
}

Vector2 SwipeOf(playtest::Gesture g) {
  switch (g) {
    case playtest::Gesture::Right: return {kSwipe, 0.0f};
    case playtest::Gesture::Left: return {-kSwipe, 0.0f};
    case playtest::Gesture::Down: return {0.0f, -kSwipe};
    // Any other gesture gets no offset, so its release lands on the press point, as a tap.
    default: return {};
  }
}

}  // namespace

ClimbingRun::ClimbingRun(Options options) : options_(std::move(options)) {
  SimOptions sim;
  sim.scene = options_.scene;
  sim.seed = options_.seed;
  sim.character = 1;
  sim.offline = true;
  sim.keepReplays = options_.keepReplays;
  sim.seconds = 1e9;
  sim_ = std::make_unique<Simulator>(sim, SimProgramParts());
  sim_->Begin();
  climber_ = GetEngine().Find("Rabbit");
  controller_ = climber_->GetComponent<TAPlayerController>();
  // The starting height is the first record, so standing at the start counts as no landing.
  record_ = climber_->Position().y;
  player_ = std::make_unique<playtest::CarefulPlayer>();
  player_->Reset();
}

ClimbingRun::~ClimbingRun() = default;

Engine& ClimbingRun::GetEngine() { return sim_->GetEngine(); }

float ClimbingRun::Height() const { return climber_->Position().y; }

int ClimbingRun::ActiveObjects() {
  int active = 0;
  for (const SceneObject* o : GetEngine().AllObjects()) active += o->ActiveInHierarchy() && !o->IsTemplate();
  return active;
}

bool ClimbingRun::Ended() const { return controller_->IsGameOver(); }

double ClimbingRun::Frame() {
  if (options_.untouchable) KeepUntouchable();
  // Input has to be in place before PlayFrame for this frame to see it; deciding stays outside the
  // timed span.
  Decide();
  // The thread's own processor time: what other programs on the machine do counts less.
  timespec start{}, end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  sim_->PlayFrame(kFrame);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  // The nanosecond part may be negative: from 5.9 s to 6.1 s gives 1 - 0.8 = 0.2 s.
  const double took = static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  clock_.Advance(kFrame);
  // Requiring ground keeps the top of a jump from raising the record. With a record of 3.0,
  // landing at 3.4 is ignored, while 3.6 counts and becomes the record.
  if (controller_->IsGrounded() && climber_->Position().y > record_ + 0.5f) {
    record_ = climber_->Position().y;
    ++landings_;
  }
  return took;
}

// A press, and its release in the next frame, as a finger makes a gesture.
void ClimbingRun::Decide() {
  Input& input = GetEngine().GetInput();
  // Comes before the state checks, so a press is let go even if the climber has since left the
  // ground or the game has ended.
  if (releaseNext_) {
    input.Release(release_);
    releaseNext_ = false;
    return;
  }
  if (!controller_->IsReady() || controller_->IsPaused() || controller_->IsGameOver() ||
      !controller_->IsGrounded())
    return;
  const Vector2 at = climber_->Position();
  const SceneObject* next = nullptr;
  const SceneObject* underfoot = nullptr;
  // Platforms the climber has passed carry the sensor's tag.
  for (const char* tag : {names::kScaffoldTag, names::kScoreTag}) {
    for (SceneObject* p : GetEngine().FindAllWithTag(tag)) {
      if (!IsPlatform(*p)) continue;
      const Vector2 pos = p->Position();
      // Keeps the lowest platform more than 0.5 above: from y 10, with platforms at 10.4, 12 and
      // 14, it picks 12.
      if (pos.y > at.y + 0.5f && (!next || pos.y < next->Position().y)) next = p;
      if (std::fabs(pos.x - at.x) < 1.0f && at.y - pos.y > 0.0f && at.y - pos.y < 0.8f) underfoot = p;
    }
  }
  const playtest::Turn turn{GetEngine(), *climber_, GetEngine().Time(), clock_, kFrame, next, underfoot};
  const playtest::Gesture g = player_->Decide(turn);
  if (g == playtest::Gesture::None) return;
  input.Press(kPressAt);
  // A swipe right is released at (740, 900), one down at (540, 700).
  release_ = kPressAt + SwipeOf(g);
  releaseNext_ = true;
}

// Small enemies lose the tag the climber reacts to; a carrot is always there for a big eagle.
void ClimbingRun::KeepUntouchable() {
  Engine& engine = GetEngine();
  // Repeated every frame to catch mobs that appear later; those already retagged are no longer
  // found.
  for (SceneObject* mob : engine.FindAllWithTag(names::kMobTag)) mob->SetTag("Untagged");
  if (!engine.GetPrefs().GetBool(keys::kHasCarrot, false)) engine.GetPrefs().SetBool(keys::kHasCarrot, true);
}

}  // namespace sky::bench
