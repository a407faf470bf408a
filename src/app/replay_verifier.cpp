/*
 * Decides whether a recorded run is genuine by playing it again. A new offline simulator gets the
 * recording's scene and seed, ReplayRun feeds it frame by frame, and the score at the end is
 * compared with the claimed one. A refusal carries its reason as text.
 */
#include "app/replay_verifier.h"

#include "app/replay_run.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"

namespace sky {

namespace {
// The clock is read every so many frames: a frame costs far less than reading it.
constexpr size_t kFramesPerClockRead = 64;
}  // namespace

cloud::ReplayVerdict ReplayVerifier::Judge(const Replay& replay, std::chrono::steady_clock::time_point deadline) {
  SimOptions o;
  o.scene = replay.scene;
  o.seed = replay.seed;
  o.offline = true;
  o.keepReplays = false;
  Simulator sim(o, SimParts{});  // offline, no pictures
  ReplayRun run(sim.GetEngine(), replay);
  const std::string claimed = std::to_string(replay.score);
  while (!run.Done()) {
    // Read before frames 0, 64, 128 and so on, so a run may pass the deadline by up to 64 frames
    // before it is stopped.
    if (run.FramesPlayed() % kFramesPerClockRead == 0 && std::chrono::steady_clock::now() > deadline)
      return {false, 0, "the run took longer than the time limit to play again (" +
                            std::to_string(run.FramesPlayed()) + " of " + std::to_string(replay.frames.size()) + " frames)"};
    run.Feed();
    sim.PlayFrame(run.FrameTime());
    // An end before the last frame is refused whatever its score: with 900 frames recorded, an end
    // at frame 500 fails here.
    if (run.EndScore() && !run.Done())
      return {false, *run.EndScore(), "the run ended at frame " + std::to_string(run.FramesPlayed()) + " of " +
                                          std::to_string(replay.frames.size())};
  }
  const std::optional<int32_t> score = run.EndScore();
  if (!score) return {false, 0, "the run does not end within its frames"};
  if (*score != replay.score)
    return {false, *score, "the run ends with " + std::to_string(*score) + ", not the posted " + claimed};
  return {true, *score, ""};
}

}  // namespace sky
