#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "servers/cloud/replay_judge.h"
#include "servers/cloud/sql_store.h"

namespace sky::cloud {

// A fixed number of workers that play the runs waiting in the database again, each within a
// time limit. The queue is the database's, so what waits survives a restart and several servers
// on one database share the work: a run held by a server that died is taken up again once its
// hold is older than the time limit and a margin.
class ReplayPool {
 public:
  using Done = std::function<void(const SqlStore::Job&, const ReplayVerdict&)>;
  using Log = std::function<void(const std::string&)>;

  ReplayPool(ReplayJudge& judge, SqlStore& store, int workers, std::chrono::milliseconds timeLimit, Done done, Log log);
  // The running runs finish first; nothing is left held.
  ~ReplayPool();
  ReplayPool(const ReplayPool&) = delete;
  ReplayPool& operator=(const ReplayPool&) = delete;

  // A run was queued: an idle worker looks at once instead of at its next round.
  void Wake();

  // How long a server may hold a run before another takes it up.
  std::chrono::milliseconds Hold() const { return timeLimit_ + kHoldMargin; }
  static constexpr std::chrono::seconds kHoldMargin{10};
  // A run may take this long to play again (the simulator's start included), and this much more
  // per second it lasted: many times what playing costs on a loaded machine, and below the time
  // limit for any run a person plays in under an hour.
  static constexpr std::chrono::milliseconds kBaseCost{3000};
  static constexpr double kCostPerPlaySecond = 0.02;
  // How often an idle worker looks for runs queued through another server.
  static constexpr std::chrono::milliseconds kPollEvery{250};

 private:
  void Work();

  ReplayJudge& judge_;
  SqlStore& store_;
  const std::chrono::milliseconds timeLimit_;
  Done done_;
  Log log_;
  const std::string name_;  // this server's name on the runs it holds
  std::mutex mutex_;
  std::condition_variable wake_;
  int wakes_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace sky::cloud
