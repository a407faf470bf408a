#include "playtest/play_run.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/sim_options.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/score_controller.h"
#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "playtest/player.h"
#include "shell/pref_keys.h"
#include "playtest/step_clock.h"
#include "shell/names.h"

namespace sky::playtest {

namespace {

constexpr Vector2 kPressAt{540.0f, 900.0f};
constexpr float kSwipe = 200.0f;  // pixels, well past the gesture thresholds

Vector2 ReleaseFor(Gesture g) {
  switch (g) {
    case Gesture::Right: return kPressAt + Vector2{kSwipe, 0.0f};
    case Gesture::Left: return kPressAt - Vector2{kSwipe, 0.0f};
    case Gesture::Down: return kPressAt - Vector2{0.0f, kSwipe};
    default: return kPressAt;
  }
}

bool IsPlatform(const SceneObject& o) {
  return !o.IsTemplate() && o.ActiveInHierarchy() &&
         (o.CompareTag(names::kScaffoldTag) || o.CompareTag(names::kScoreTag));
}

}  // namespace

PlayRun::PlayRun(std::string scene, uint64_t seed, double length, bool endsItself, double fps)
    : scene_(std::move(scene)), seed_(seed), length_(length), endsItself_(endsItself), fps_(fps) {}

RunResult PlayRun::Play(Player& player) {
  SimOptions options;
  options.scene = scene_;
  options.seed = seed_;
  options.character = 1;
  options.offline = true;
  options.dt = 1.0 / fps_;
  Simulator sim(options, sky::SimProgramParts());
  sim.Begin();
  Engine& engine = sim.GetEngine();
  const auto dt = static_cast<float>(options.dt);
  SceneObject& climber = *engine.Find("Rabbit");
  auto& controller = *climber.GetComponent<TAPlayerController>();
  const char* bestKey = scene_ == names::kTimeAttackScene ? keys::kTABestScore : keys::kELBestScore;
  int best = engine.GetPrefs().GetInt(bestKey, 0);
  int bestChanges = 0;
  // Where the climber last stood by its own two feet: it climbs nothing once hit or carried,
  // and nothing once the finish has taken its height (Endless at the end of the run, Time
  // Attack a second later, after the landing of a climber the clock caught in the air).
  const auto& camera = *engine.Find("Main Camera")->GetComponent<TACameraController>();
  const bool endless = scene_ == names::kEndLessScene;
  float stoodAt = climber.Position().y;
  StepClock clock;
  auto frame = [&] {
    const bool measured = endless ? controller.IsGameOver() : camera.IsReady();
    engine.Frame(dt);
    clock.Advance(dt);
    if (!measured && controller.IsGrounded() && !controller.TouchedMob() && !climber.Parent())
      stoodAt = climber.Position().y;
    const int now = engine.GetPrefs().GetInt(bestKey, 0);
    bestChanges += now != best;
    best = now;
  };
  player.Reset();
  RunResult result;
  std::optional<Vector2> release;
  double end = -1.0;
  while (end < 0.0) {
    const bool grounded = controller.IsGrounded();
    if (release) {
      engine.GetInput().Release(*release);
      release.reset();
    } else if (controller.IsReady() && !controller.IsPaused() && grounded) {
      const SceneObject* next = nullptr;
      const SceneObject* underfoot = nullptr;
      const Vector2 at = climber.Position();
      for (SceneObject* p : engine.AllObjects()) {
        if (!IsPlatform(*p)) continue;
        const Vector2 pos = p->Position();
        if (pos.y > at.y + 0.5f && (!next || pos.y < next->Position().y)) next = p;
        if (std::fabs(pos.x - at.x) < 1.0f && at.y - pos.y > 0.0f && at.y - pos.y < 0.8f) underfoot = p;
      }
      const Turn turn{engine, climber, engine.Time() - kCountdown, clock, dt, next, underfoot};
      const Gesture g = player.Decide(turn);
      if (g != Gesture::None) {
        engine.GetInput().Press(kPressAt);
        release = ReleaseFor(g);
      }
    }
    frame();
    if (controller.IsGameOver()) {
      end = engine.Time();
      result.knockedOut = controller.TouchedMob() || climber.Parent() != nullptr;
      result.smallHitStanding = controller.TouchedMob() && grounded;
      result.bigHitStanding = !controller.TouchedMob() && result.knockedOut && grounded;
    } else if (!endsItself_ && engine.Time() >= kCountdown + length_) {
      end = engine.Time();
      controller.MoveCamera();  // ended the way the game ends a run
    } else if (engine.Time() >= kCountdown + length_ + kGrace) {
      throw std::runtime_error(scene_ + " did not end its run after " + std::to_string(length_) +
                               " s of play");
    }
  }
  result.survival = std::min(end - kCountdown, length_);
  for (SceneObject* p : engine.AllObjects())
    result.climbed += IsPlatform(*p) && p->Position().y < climber.Position().y;
  // Until the finish begins, the camera keeps the platforms far below the view put away.
  for (Vector2 at : engine.Find("Main Camera")->GetComponent<TACameraController>()->Shelf().AwayPlaces())
    result.climbed += at.y < climber.Position().y;
  result.noWayThrough = player.NoWayThrough();

  // No more gestures: a tap would speed up the sweep.
  const SceneObject& panel = *engine.Find("Result Panel");
  while (!panel.ActiveSelf() && engine.Time() < end + kSweepLimit) frame();
  // The view's sweep down the column and back carries the small enemies with it.
  result.hitAfterEnd = controller.TouchedMob() && !result.knockedOut;
  const auto& counter = *engine.Find("Score Counter")->GetComponent<ScoreController>();
  result.score = counter.Score();
  for (const double shown = engine.Time(); engine.Time() < shown + kAfterResult;) frame();
  result.scoreLater = counter.Score();
  for (SceneObject* p : engine.AllObjects()) result.stood += IsPlatform(*p) && p->Position().y < stoodAt;
  result.bestChanges = bestChanges;
  return result;
}

}  // namespace sky::playtest
