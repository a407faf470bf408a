#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "servers/cloud/replay_judge.h"

namespace sky::cloud {

// A fixed number of workers that play posted runs again, each within a time limit, and a
// bounded queue in front of them: a flood of replays waits there or is turned away, and the
// requests of everyone else go on being served.
class ReplayPool {
 public:
  using Done = std::function<void(const ReplayVerdict&)>;

  ReplayPool(ReplayJudge& judge, int workers, size_t queue, std::chrono::milliseconds timeLimit);
  // Jobs still waiting are refused ("the server stopped"); the running ones finish first.
  ~ReplayPool();
  ReplayPool(const ReplayPool&) = delete;
  ReplayPool& operator=(const ReplayPool&) = delete;

  // False (and `done` never called) when the queue is full. `done` runs on a worker.
  bool Submit(Replay replay, Done done);

 private:
  struct Job {
    Replay replay;
    Done done;
  };
  void Work();

  ReplayJudge& judge_;
  const size_t queueLimit_;
  const std::chrono::milliseconds timeLimit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace sky::cloud
