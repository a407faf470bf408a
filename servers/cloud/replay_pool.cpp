/*
 * Each worker claims a queued run from the store, plays it through the judge and hands the verdict
 * to the done callback, leaving the pool's mutex free meanwhile. That mutex guards only the stop
 * flag and the wake count the workers share. Destruction joins the workers before releasing what
 * is held under this pool's name, so no new claim can follow the release.
 */
#include "servers/cloud/replay_pool.h"

#include <exception>

#include "platform/replay/build_id.h"
#include "platform/replay/replay_codec.h"
#include "servers/cloud/secrets.h"

namespace sky::cloud {

ReplayPool::ReplayPool(ReplayJudge& judge, SqlStore& store, int workers, std::chrono::milliseconds timeLimit,
                       Done done, Log log)
    : judge_(judge), store_(store), timeLimit_(timeLimit), done_(std::move(done)), log_(std::move(log)),
      name_(RandomId(16)) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ReplayPool::~ReplayPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  try {
    store_.Release(name_);
  } catch (const std::exception& e) {
    if (log_) log_(std::string("replay: the runs held could not be given back: ") + e.what());
  }
}

void ReplayPool::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
  }
  wake_.notify_one();
}

void ReplayPool::Work() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    std::optional<SqlStore::Job> job;
    try {
      // With a time limit of 60 s the hold is 70 s, so the bound lies 70 s back, in microseconds
      // like the stamp.
      const int64_t staleBefore =
          store_.Stamp() - std::chrono::duration_cast<std::chrono::microseconds>(Hold()).count();
      job = store_.Claim(name_, staleBefore);
    } catch (const std::exception& e) {
      if (log_) log_(std::string("replay: the queue could not be read: ") + e.what());
    }
    if (!job) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, kPollEvery, [this] { return stopping_ || wakes_ > 0; });
      // Counting the wakes keeps one that came while every worker was busy; after a plain timeout
      // there is none to take off.
      if (wakes_ > 0) --wakes_;
      continue;
    }
    ReplayVerdict verdict;
    try {
      const Replay replay = ReplayCodec::Decode(job->replay);
      // A run queued before the server moved to a new build cannot play the same here.
      if (replay.build != BuildId()) throw std::runtime_error("it was made by build " + replay.build);
      // A run of 600 s gets 3 s + 12 s = 15 s, unless the time limit is shorter.
      const auto cost = kBaseCost + std::chrono::milliseconds(static_cast<int64_t>(replay.Seconds() * kCostPerPlaySecond * 1000.0));
      verdict = judge_.Judge(replay, std::chrono::steady_clock::now() + std::min(timeLimit_, cost));
    } catch (const std::exception& e) {
      // A run that cannot be decoded, or comes from another build, still gets a verdict: a refusal
      // with its reason.
      verdict = {false, 0, std::string("the run could not be played: ") + e.what()};
    }
    try {
      done_(*job, verdict);
    } catch (const std::exception& e) {
      // The run stays held; another round takes it up once the hold is old.
      if (log_) log_(std::string("replay: the verdict could not be stored: ") + e.what());
    }
  }
}

}  // namespace sky::cloud
