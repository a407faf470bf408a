// Query pages kept in memory: a write makes stale the pages of its class that reach the places it
// changed, a page read while a write was under way is not kept, pages expire; and the first
// place a save changes, as the order in memory tells it.
#include <gtest/gtest.h>

#include <chrono>

#include "servers/cloud/page_cache.h"
#include "servers/cloud/rank_index.h"

namespace sky::test {
namespace {

using cloud::PageCache;

TEST(PageCache, ServesAPageOnlyWhileNoWriteOfItsClassCameAfterIt) {
  PageCache cache(std::chrono::hours(1));
  PageCache::Ticket t;
  EXPECT_FALSE(cache.Find("TAScore", "p", 100, t));
  cache.Store(t, "first");
  EXPECT_EQ(cache.Find("TAScore", "p", 100, t).value_or(""), "first");
  cache.Changed("ELScore");
  EXPECT_EQ(cache.Find("TAScore", "p", 100, t).value_or(""), "first") << "another class's write";
  cache.Changed("TAScore");
  EXPECT_FALSE(cache.Find("TAScore", "p", 100, t));
  // Read before a write committed, stored after it: maybe without the write, so not kept.
  cache.Changed("TAScore");
  cache.Store(t, "stale");
  EXPECT_FALSE(cache.Find("TAScore", "p", 100, t));
  cache.Store(t, "fresh");
  EXPECT_EQ(cache.Find("TAScore", "p", 100, t).value_or(""), "fresh");
}

TEST(PageCache, AWriteKeepsThePagesThatEndAboveTheFirstPlaceItChanged) {
  PageCache cache(std::chrono::hours(1));
  auto fill = [&] {
    PageCache::Ticket t;
    for (const auto& [key, last] : {std::pair{"top", 100}, {"second", 200}, {"small", 10}})
      if (!cache.Find("TAScore", key, last, t)) cache.Store(t, key);
  };
  auto kept = [&](const char* key, int64_t last) {
    PageCache::Ticket t;
    return cache.Find("TAScore", key, last, t).has_value();
  };
  fill();
  cache.Changed("TAScore", 101);  // a save that lands at the 101st place or below
  EXPECT_TRUE(kept("top", 100));
  EXPECT_TRUE(kept("small", 10));
  EXPECT_FALSE(kept("second", 200));
  fill();
  cache.Changed("TAScore", 100);  // onto the last row of the top 100
  EXPECT_FALSE(kept("top", 100));
  EXPECT_TRUE(kept("small", 10));
  fill();
  cache.Changed("TAScore");  // places unknown
  EXPECT_FALSE(kept("top", 100) || kept("small", 10) || kept("second", 200));
  // A page read before a write that kept the others, stored after it: not kept either.
  PageCache::Ticket t;
  cache.Find("TAScore", "top", 100, t);
  cache.Changed("TAScore", 1000);
  cache.Store(t, "maybe stale");
  EXPECT_FALSE(kept("top", 100));
}

TEST(RankIndex, ASaveTellsTheFirstPlaceItChanged) {
  using Key = cloud::RankIndex::Key;
  // Values 50, 40, 30, 20, 10 at places 1..5 (rid = place).
  auto board = [] {
    cloud::RankIndex index;
    index.Reset(0, {{50, 1, 1}, {40, 1, 2}, {30, 1, 3}, {20, 1, 4}, {10, 1, 5}});
    return index;
  };
  struct Case {
    const char* what;
    std::optional<Key> before;
    Key after;
    int64_t first;
  };
  const Case cases[] = {
      {"down from place 2 to place 4", Key{40, 1, 2}, {15, 2, 2}, 2},
      {"up from place 5 to place 1", Key{10, 1, 5}, {60, 2, 5}, 1},
      {"the same value: to the end of its ties", Key{30, 1, 3}, {30, 2, 3}, 3},
      {"a new object at place 6", std::nullopt, {5, 2, 6}, 6},
      {"a new object at place 2", std::nullopt, {45, 2, 6}, 2},
  };
  for (const Case& c : cases) {
    cloud::RankIndex index = board();
    EXPECT_EQ(index.Apply(1, c.before ? &*c.before : nullptr, c.after), std::optional<int64_t>(c.first)) << c.what;
    EXPECT_TRUE(index.Matches(1)) << c.what;
  }
  cloud::RankIndex index = board();
  const Key unknown{99, 9, 9};
  EXPECT_EQ(index.Apply(1, &unknown, {1, 2, 9}), std::nullopt) << "a move of an object it does not hold";
  EXPECT_FALSE(index.Matches(1));
  EXPECT_EQ(board().Apply(2, nullptr, {1, 2, 9}), std::nullopt) << "a save out of turn";
}

TEST(PageCache, PagesExpire) {
  PageCache::Clock::time_point now{};
  PageCache cache(std::chrono::seconds(2), [&now] { return now; });
  PageCache::Ticket t;
  cache.Find("TAScore", "p", 100, t);
  cache.Store(t, "page");
  now += std::chrono::seconds(2);
  EXPECT_TRUE(cache.Find("TAScore", "p", 100, t)) << "as old as it may be";
  now += std::chrono::milliseconds(1);
  EXPECT_FALSE(cache.Find("TAScore", "p", 100, t));
}

}  // namespace
}  // namespace sky::test
