#pragma once
#include <cstddef>
#include <optional>

#include "platform/replay/replay.h"
#include "platform/replay/frame_feed.h"

namespace sky {

class Engine;
class Prefs;

// Records the Time Attack and Endless runs of an engine (and hands each finished one to the
// data folder's replays when `keep`), and plays a recorded run again: the stored values and
// the class-wide character it read, the engine's clock as its scene began to load, then its
// frames with their pointer events.
class ReplayRun : public FrameFeed {
 public:
  static void Record(Engine& engine, bool keep);

  // Restores what the run read from outside its scene and loads the scene (throws LoadError).
  ReplayRun(Engine& engine, const Replay& replay);
  bool Done() const { return next_ == replay_.frames.size(); }
  // Feeds the next frame's pointer events; the caller then runs the frame with FrameTime().
  void Feed();
  float FrameTime() const { return replay_.frames[next_ - 1].dt; }
  // Feed, as the window plays it.
  bool Next(float& dt) override;
  size_t FramesPlayed() const { return next_; }
  // The score the replayed run ended with, once it has ended (at its last frame, if true).
  std::optional<int32_t> EndScore() const;
  bool EndedOnLastFrame() const;

 private:
  Engine& engine_;
  const Replay& replay_;
  size_t next_ = 0;
};

}  // namespace sky
