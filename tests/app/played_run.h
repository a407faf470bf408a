#pragma once
// Runs played in the real climb scenes as a player would, with a wavering frame time, until
// they end and post: the state they ended in and their replay.
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "app/input_script.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/ta_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace sky::test {

// A frame time that wavers as a real display's does, with a stall now and then.
inline float WaveringFrameTime(long long i) {
  if (i % 211 == 0) return 0.05f;
  return static_cast<float>(1.0 / 60.0 + 0.002 * std::sin(static_cast<double>(i) * 0.7));
}

struct Played {
  std::string dump;
  Replay replay;
  bool touchedMob = false;
  bool hadCarrot = false;
  bool hasCarrot = false;
};

// Plays `scene` as a player would, `gesture` choosing a swipe (dx, dy) every `every` seconds
// (none for {0, 0}), until the run is over and posted or `cap` seconds have passed.
struct RunPlan {
  const char* scene;
  uint64_t seed;
  bool carrot;
  double every;
  std::function<Vector2(int)> gesture;
  double cap = 700.0;
  bool fromMenu = false;  // picked in the menu (tap the mode, then the squirrel) after it ran a while
  std::string cloudUrl = "";  // a data store server; empty: the simulator's own
  double after = 0.0;     // seconds played on after the end (the posts' answers come in)
  std::optional<Engine::DealtRun> deal = std::nullopt;  // a run a data store dealt, for a climb started directly
};

inline Played PlayRun(const RunPlan& plan) {
  SimOptions o;
  o.scene = plan.scene;
  o.seed = plan.seed;
  o.character = 1;
  o.cloudUrl = plan.cloudUrl;
  if (plan.carrot) o.prefs.push_back({"hasCarrot", "bool", "true"});
  if (plan.fromMenu) {
    o.scene = "Menu";
    o.prefs.push_back({"tutorial", "bool", "true"});
    o.prefs.push_back({"ruleTA", "bool", "true"});
  }
  Simulator sim(o, SimProgramParts());
  Engine& e = sim.GetEngine();
  if (plan.deal) e.DealNextRun(*plan.deal);
  sim.Begin();
  // A dealt run starts its clock ahead; the plan's times are the clock's as if it had not.
  double offset = plan.deal ? e.Time() : 0.0;
  if (plan.fromMenu) {
    std::istringstream script("1.3 click Time Attack Button\n3.1 click Squirrel Tap\n");
    sim.SetScript(InputScript::Parse(script, o.dt));
    for (int i = 1; e.ActiveSceneName() != plan.scene && i < 600; ++i) {
      const double before = e.Time();
      sim.RunUntil(i * o.dt);
      if (e.Time() - before > 1.0) offset = e.Time() - before;
    }
  }
  const Vector2 from{540.0f, 900.0f};
  double nextGesture = 4.0;
  int gestures = 0;
  int releaseIn = -1;
  Vector2 to;
  for (long long i = 0; !e.Replays().Finished() && e.Time() - offset < plan.cap; ++i) {
    if (releaseIn == 0) e.GetInput().Release(to);
    if (releaseIn >= 0) --releaseIn;
    if (plan.every > 0 && e.Time() - offset >= nextGesture) {
      const Vector2 d = plan.gesture(gestures++);
      nextGesture += plan.every;
      e.GetInput().Press(from);
      e.GetInput().Move({from.x + d.x / 2, from.y + d.y / 2});
      to = {from.x + d.x, from.y + d.y};
      releaseIn = 1;
    }
    sim.PlayFrame(WaveringFrameTime(i));
  }
  Played p;
  if (!e.Replays().Finished()) return p;
  p.dump = sim.Dump().dump(1);
  p.replay = *e.Replays().Finished();
  if (SceneObject* rabbit = e.Find("Rabbit"))
    if (auto* c = rabbit->GetComponent<TAPlayerController>()) p.touchedMob = c->TouchedMob();
  p.hadCarrot = plan.carrot;
  p.hasCarrot = e.GetPrefs().GetBool("hasCarrot", false);
  for (const double end = e.Time() + plan.after; e.Time() < end;) sim.PlayFrame(1.0f / 60.0f);
  return p;
}

inline Vector2 Zigzag(int n) { return n % 2 ? Vector2{-300.0f, 120.0f} : Vector2{300.0f, 120.0f}; }
inline Vector2 StandStill(int) { return {}; }

}  // namespace sky::test
