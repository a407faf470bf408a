/*
 * Connects the engine's run recorder with the stored values a run depends on, and plays recordings
 * back. Record installs a callback that notes those values, and the constructor puts the same ones
 * back before it loads the scene. After that the caller repeats Feed, FrameTime and one engine
 * frame until Done, or lets Next do the first two.
 */
#include "app/replay_run.h"

#include "platform/replay/replay_files.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/replay/build_id.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

namespace {

// Any scene but the endless one gets the Time Attack key; Record watches just these two.
const char* BestKey(const std::string& scene) {
  return scene == names::kEndLessScene ? keys::kELBestScore : keys::kTABestScore;
}

}  // namespace

void ReplayRun::Record(Engine& engine, bool keep) {
  Prefs& prefs = engine.GetPrefs();
  // Left empty when runs are not kept. The engine still watches them, which EndScore relies on.
  ReplayRecorder::Sink sink;
  if (keep) {
    sink = [&engine, files = ReplayFiles(prefs.Dir())](const Replay& run) mutable {
      if (std::string error = files.Add(run); !error.empty()) engine.GetLog().Log("replay: " + error);
    };
  }
  engine.Replays().Watch({names::kTimeAttackScene, names::kEndLessScene}, BuildId(),
                         [&engine, &prefs](Replay& r) {
                           // These reads and their defaults (false and 0) mirror the constructor
                           // below; a value added here must be restored there.
                           r.shared = engine.Shared().Take();
                           r.hasCarrot = prefs.GetBool(keys::kHasCarrot, false);
                           r.bestScore = prefs.GetInt(BestKey(r.scene), 0);
                         },
                         std::move(sink));
}

ReplayRun::ReplayRun(Engine& engine, const Replay& replay) : engine_(engine), replay_(replay) {
  Prefs& prefs = engine.GetPrefs();
  // Written only where they differ, so that a fresh store stays as a fresh run found it.
  if (prefs.GetBool(keys::kHasCarrot, false) != replay.hasCarrot) prefs.SetBool(keys::kHasCarrot, replay.hasCarrot);
  const char* best = BestKey(replay.scene);
  if (prefs.GetInt(best, 0) != replay.bestScore) prefs.SetInt(best, replay.bestScore);
  // The shared state and the clock go in before the load, because the scene may read them as it
  // starts.
  engine.Shared().Restore(replay.shared);
  engine.RestoreClock(replay.start);
  engine.LoadSceneNow(replay.scene);
}

// Needs a frame left, as the index is not checked. It also steps next_, and FrameTime reads the
// entry before next_, so FrameTime is valid only after a first Feed.
void ReplayRun::Feed() {
  Input& in = engine_.GetInput();
  for (const ReplayEvent& e : replay_.frames[next_].events) {
    switch (e.kind) {
      case ReplayEvent::Kind::Press: in.Press(e.position); break;
      case ReplayEvent::Kind::Move: in.Move(e.position); break;
      case ReplayEvent::Kind::Release: in.Release(e.position); break;
    }
  }
  ++next_;
}

bool ReplayRun::Next(float& dt) {
  if (Done()) return false;
  Feed();
  dt = FrameTime();
  return true;
}

std::optional<int32_t> ReplayRun::EndScore() const {
  const Replay* run = engine_.Replays().Finished();
  if (!run) return std::nullopt;
  return run->score;
}

// Both must hold: the run has ended, and the engine counted as many frames as the recording has.
bool ReplayRun::EndedOnLastFrame() const {
  return engine_.Replays().Finished() && engine_.Replays().Frames() == replay_.frames.size();
}

}  // namespace sky
