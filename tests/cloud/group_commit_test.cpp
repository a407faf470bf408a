// The gathering of writes into shared transactions: writes that arrive while one commits go
// together into the next, each caller returns only after its own transaction, and a failed
// transaction fails every write in it and none of the next.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "servers/cloud/group_commit.h"

namespace sky::cloud {
namespace {

struct Item {
  int id = 0;
  bool committed = false;  // set by the commit, read by the caller after Submit
};

// A commit that the test holds until it lets it go, failing the transactions it is told to.
class HeldCommits {
 public:
  void operator()(const std::vector<Item*>& items) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t n = groups_.size();
    std::vector<int> ids;
    for (const Item* i : items) ids.push_back(i->id);
    groups_.push_back(ids);
    changed_.notify_all();
    // Bounded: a test that never lets go fails on its own wait, not here.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_ > n; });
    if (failing_ == static_cast<int>(n)) throw std::runtime_error("disk full");
    for (Item* i : items) i->committed = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++released_;
    changed_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = 1 << 20;
    changed_.notify_all();
  }
  void Fail(int group) { failing_ = group; }
  // Waits until `n` transactions have started; false after a generous bound.
  bool Started(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return groups_.size() >= n; });
  }
  std::vector<std::vector<int>> Groups() {
    std::lock_guard<std::mutex> lock(mutex_);
    return groups_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<int>> groups_;
  size_t released_ = 0;
  int failing_ = -1;
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(GroupCommit, WritesArrivingDuringACommitShareTheNextAndEachReturnsAfterItsOwn) {
  HeldCommits commits;
  GroupCommit<Item> group([&](const std::vector<Item*>& items) { commits(items); }, 4);
  std::vector<Item> items(7);
  std::vector<std::thread> callers;
  std::vector<int> returned(7, 0);
  std::mutex m;
  auto submit = [&](int i) {
    items[i].id = i;
    callers.emplace_back([&, i] {
      group.Submit(items[i]);
      std::lock_guard<std::mutex> lock(m);
      returned[i] = 1;
      EXPECT_TRUE(items[i].committed) << "write " << i << " returned before its transaction committed";
    });
  };
  submit(0);
  ASSERT_TRUE(commits.Started(1));
  for (int i = 1; i < 7; ++i) submit(i);
  ASSERT_TRUE(WaitFor([&] { return group.Waiting() == 6; })) << group.Waiting();
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(returned, (std::vector<int>{0, 0, 0, 0, 0, 0, 0})) << "nothing returns while its commit is held";
  }
  commits.Release();
  ASSERT_TRUE(commits.Started(2));
  commits.ReleaseAll();
  for (std::thread& t : callers) t.join();
  const auto groups = commits.Groups();
  ASSERT_EQ(groups.size(), 3u) << "one commit, then the six waiting in groups of at most four";
  EXPECT_EQ(groups[0], (std::vector<int>{0}));
  EXPECT_EQ(groups[1].size(), 4u);
  EXPECT_EQ(groups[2].size(), 2u);
}

TEST(GroupCommit, AFailedTransactionFailsEveryWriteInItAndNoneOfTheNext) {
  HeldCommits commits;
  commits.Fail(1);
  GroupCommit<Item> group([&](const std::vector<Item*>& items) { commits(items); }, 16);
  std::vector<Item> items(5);
  std::vector<int> failed(5, 0);
  std::vector<std::thread> callers;
  auto submit = [&](int i) {
    items[i].id = i;
    callers.emplace_back([&, i] {
      try {
        group.Submit(items[i]);
      } catch (const std::runtime_error& e) {
        failed[i] = 1;
        EXPECT_STREQ(e.what(), "disk full");
      }
    });
  };
  submit(0);
  ASSERT_TRUE(commits.Started(1));
  for (int i = 1; i < 4; ++i) submit(i);
  ASSERT_TRUE(WaitFor([&] { return group.Waiting() == 3; }));
  commits.Release();  // the first commits; the three waiting go into the second, which fails
  ASSERT_TRUE(commits.Started(2));
  commits.Release();
  for (std::thread& t : callers) t.join();
  callers.clear();
  submit(4);  // the next transaction succeeds
  ASSERT_TRUE(commits.Started(3));
  commits.ReleaseAll();
  callers.back().join();
  EXPECT_EQ(failed, (std::vector<int>{0, 1, 1, 1, 0}));
  for (int i : {0, 4}) EXPECT_TRUE(items[i].committed);
  for (int i : {1, 2, 3}) EXPECT_FALSE(items[i].committed);
}

}  // namespace
}  // namespace sky::cloud
