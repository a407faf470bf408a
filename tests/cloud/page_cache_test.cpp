// Query pages kept in memory: a write makes its class's pages stale, a page read while a write
// was under way is not kept, and pages expire.
#include <gtest/gtest.h>

#include <chrono>

#include "servers/cloud/page_cache.h"

namespace sky::test {
namespace {

using cloud::PageCache;

TEST(PageCache, ServesAPageOnlyWhileNoWriteOfItsClassCameAfterIt) {
  PageCache cache(std::chrono::hours(1));
  PageCache::Ticket t;
  EXPECT_FALSE(cache.Find("TAScore", "p", t));
  cache.Store(t, "first");
  EXPECT_EQ(cache.Find("TAScore", "p", t).value_or(""), "first");
  cache.Changed("ELScore");
  EXPECT_EQ(cache.Find("TAScore", "p", t).value_or(""), "first") << "another class's write";
  cache.Changed("TAScore");
  EXPECT_FALSE(cache.Find("TAScore", "p", t));
  // Read before a write committed, stored after it: maybe without the write, so not kept.
  cache.Changed("TAScore");
  cache.Store(t, "stale");
  EXPECT_FALSE(cache.Find("TAScore", "p", t));
  cache.Store(t, "fresh");
  EXPECT_EQ(cache.Find("TAScore", "p", t).value_or(""), "fresh");
}

TEST(PageCache, PagesExpire) {
  PageCache::Clock::time_point now{};
  PageCache cache(std::chrono::seconds(2), [&now] { return now; });
  PageCache::Ticket t;
  cache.Find("TAScore", "p", t);
  cache.Store(t, "page");
  now += std::chrono::seconds(2);
  EXPECT_TRUE(cache.Find("TAScore", "p", t)) << "as old as it may be";
  now += std::chrono::milliseconds(1);
  EXPECT_FALSE(cache.Find("TAScore", "p", t));
}

}  // namespace
}  // namespace sky::test
