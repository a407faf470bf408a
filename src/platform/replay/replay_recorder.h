#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/replay/replay.h"

namespace sky {

// Records the runs of the scenes it watches as they are played: the engine tells it of every
// scene load, frame and pointer event; the game tells it when a run is over and with what
// score. Nothing is recorded until the app names the scenes to watch.
class ReplayRecorder {
 public:
  // Fills the values a run reads from outside its scene (stored values, class-wide values).
  using Describe = std::function<void(Replay&)>;
  // Gets every finished run, at the moment it finishes.
  using Sink = std::function<void(const Replay&)>;

  void Watch(std::vector<std::string> scenes, std::string build, Describe describe, Sink sink = {});

  // From the engine: a scene has been placed that began to load at `start`; a pointer event
  // was fed; a frame of `dt` begins (it takes the events fed since the last one). `ticket`
  // names the data store's deal when the run is one it dealt.
  void SceneLoaded(const std::string& scene, const ReplayStart& start, uint64_t seed, const std::string& ticket = {});
  void Pointer(const ReplayEvent& event);
  void BeginFrame(float dt);

  // From the game: the run is over with `score`. The frame running now is already complete in
  // the replay, so the replay is whole. Ignored when no run is being recorded.
  void Finish(int32_t score);

  bool Recording() const { return recording_.has_value(); }
  // The run that finished in the scene now running, if one did.
  const Replay* Finished() const { return finished_ ? &*finished_ : nullptr; }
  // Frames of the finished run, or of the run so far.
  size_t Frames() const;

 private:
  std::vector<std::string> scenes_;
  std::string build_;
  Describe describe_;
  Sink sink_;
  std::optional<Replay> recording_;
  std::optional<Replay> finished_;
  std::vector<ReplayEvent> pending_;
};

}  // namespace sky
