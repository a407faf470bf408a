#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace sky::cloud {

// Writes that arrive while a transaction commits wait, and go together into the next one, so
// that one sync to disk serves them all. No thread of its own: the caller that finds nobody
// committing leads, takes every write waiting (up to `maxBatch`, its own first) and hands them
// to `commit`; the others sleep until their transaction is through. Submit returns only once
// the transaction holding the write has committed, and throws what `commit` threw otherwise
// (to every write of that transaction). What one write did apart from the others is the Item's.
template <class Item>
class GroupCommit {
 public:
  using Commit = std::function<void(const std::vector<Item*>&)>;

  GroupCommit(Commit commit, size_t maxBatch) : commit_(std::move(commit)), maxBatch_(maxBatch) {}

  void Submit(Item& item) {
    Entry self(&item);
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(&self);
    self.wake.wait(lock, [&] { return self.done || (!leading_ && queue_.front() == &self); });
    if (!self.done) Lead(lock);
    if (self.error) std::rethrow_exception(self.error);
  }

  // Writes waiting for a transaction (the one being committed not counted).
  size_t Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

 private:
  struct Entry {
    explicit Entry(Item* i) : item(i) {}
    Item* item;
    bool done = false;
    std::exception_ptr error;
    std::condition_variable wake;
  };

  // Commits the writes at the front of the queue; the lock is not held while they run.
  void Lead(std::unique_lock<std::mutex>& lock) {
    leading_ = true;
    std::vector<Entry*> batch;
    while (!queue_.empty() && batch.size() < maxBatch_) {
      batch.push_back(queue_.front());
      queue_.pop_front();
    }
    lock.unlock();
    std::vector<Item*> items;
    items.reserve(batch.size());
    for (Entry* w : batch) items.push_back(w->item);
    std::exception_ptr failed;
    try {
      commit_(items);
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    leading_ = false;
    // The writes that came in meanwhile go next, led by the oldest.
    if (!queue_.empty()) queue_.front()->wake.notify_one();
    for (Entry* w : batch) {
      w->error = failed;
      w->done = true;
      w->wake.notify_one();
    }
  }

  Commit commit_;
  size_t maxBatch_;
  std::mutex mutex_;
  std::deque<Entry*> queue_;
  bool leading_ = false;
};

}  // namespace sky::cloud
