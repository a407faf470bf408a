#include "servers/cloud/replay_pool.h"

#include <exception>

namespace sky::cloud {

ReplayPool::ReplayPool(ReplayJudge& judge, int workers, size_t queue, std::chrono::milliseconds timeLimit)
    : judge_(judge), queueLimit_(queue), timeLimit_(timeLimit) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ReplayPool::~ReplayPool() {
  std::deque<Job> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    left.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  for (Job& job : left) job.done({false, 0, "the server stopped before it played the run"});
}

bool ReplayPool::Submit(Replay replay, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || queue_.size() >= queueLimit_) return false;
    queue_.push_back({std::move(replay), std::move(done)});
  }
  wake_.notify_one();
  return true;
}

void ReplayPool::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    ReplayVerdict verdict;
    try {
      verdict = judge_.Judge(job.replay, std::chrono::steady_clock::now() + timeLimit_);
    } catch (const std::exception& e) {
      verdict = {false, 0, std::string("the run could not be played: ") + e.what()};
    }
    job.done(verdict);
  }
}

}  // namespace sky::cloud
