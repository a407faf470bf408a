/*
 * Holds closing network threads until they can be joined, with one mutex guarding the list for
 * both callers and the destructor. Finished threads are joined only when Adopt or UnderWay is next
 * called, or at exit.
 */
#include "platform/net/enet_goodbyes.h"

#include <algorithm>

namespace sky {

EnetGoodbyes& EnetGoodbyes::Instance() {
  static EnetGoodbyes goodbyes;
  return goodbyes;
}

EnetGoodbyes::~EnetGoodbyes() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Leaving& l : leaving_) l.thread.join();
}

void EnetGoodbyes::Adopt(std::thread thread, std::shared_ptr<const std::atomic<bool>> finished) {
  std::lock_guard<std::mutex> lock(mutex_);
  JoinFinished();
  leaving_.push_back({std::move(thread), std::move(finished)});
}

int EnetGoodbyes::UnderWay() {
  std::lock_guard<std::mutex> lock(mutex_);
  JoinFinished();
  return static_cast<int>(leaving_.size());
}

void EnetGoodbyes::JoinFinished() {
  // Running threads move to the front, so the joins below, made under the lock, do not wait out a
  // goodbye.
  auto done = std::stable_partition(leaving_.begin(), leaving_.end(),
                                    [](const Leaving& l) { return !l.finished->load(); });
  for (auto it = done; it != leaving_.end(); ++it) it->thread.join();
  leaving_.erase(done, leaving_.end());
}

}  // namespace sky
