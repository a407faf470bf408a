#pragma once
#include "servers/cloud/replay_judge.h"

namespace sky {

// Plays a posted run again in a headless simulator of its own, offline, and verifies it only
// when it ends (on its last frame) with the score it claims.
class ReplayVerifier : public cloud::ReplayJudge {
 public:
  cloud::ReplayVerdict Judge(const Replay& replay, std::chrono::steady_clock::time_point deadline) override;
};

}  // namespace sky
