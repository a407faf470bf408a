#include "platform/replay/replay_recorder.h"

#include <algorithm>

#include "platform/replay/replay_codec.h"

namespace sky {

void ReplayRecorder::Watch(std::vector<std::string> scenes, std::string build, Describe describe, Sink sink) {
  scenes_ = std::move(scenes);
  build_ = std::move(build);
  describe_ = std::move(describe);
  sink_ = std::move(sink);
}

void ReplayRecorder::SceneLoaded(const std::string& scene, const ReplayStart& start, uint64_t seed,
                                 const std::string& ticket) {
  recording_.reset();
  finished_.reset();
  pending_.clear();
  if (std::find(scenes_.begin(), scenes_.end(), scene) == scenes_.end()) return;
  Replay& r = recording_.emplace();
  r.build = build_;
  r.scene = scene;
  r.seed = seed;
  r.start = start;
  r.ticket = ticket;
  if (describe_) describe_(r);
}

void ReplayRecorder::Pointer(const ReplayEvent& event) {
  // More events between two frames than a frame can hold is no person's pointer; the run
  // keeps the first ones.
  if (recording_ && pending_.size() < ReplayCodec::kMaxEventsPerFrame) pending_.push_back(event);
}

void ReplayRecorder::BeginFrame(float dt) {
  if (!recording_) return;
  if (recording_->frames.size() >= ReplayCodec::kMaxFrames) {
    recording_.reset();  // a run this long cannot be kept; it is not recorded at all
    return;
  }
  recording_->frames.push_back({dt, std::move(pending_)});
  pending_.clear();
}

void ReplayRecorder::Finish(int32_t score) {
  if (!recording_) return;
  recording_->score = score;
  finished_ = std::move(recording_);
  recording_.reset();
  if (sink_) sink_(*finished_);
}

size_t ReplayRecorder::Frames() const {
  if (finished_) return finished_->frames.size();
  return recording_ ? recording_->frames.size() : 0;
}

}  // namespace sky
