// Query pages kept in memory: a write makes its class's pages stale, a page read while a write
// was under way is not kept, and pages expire.
#include <gtest/gtest.h>

#include <thread>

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
  PageCache cache(std::chrono::milliseconds(20));
  PageCache::Ticket t;
  cache.Find("TAScore", "p", t);
  cache.Store(t, "page");
  EXPECT_TRUE(cache.Find("TAScore", "p", t));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_FALSE(cache.Find("TAScore", "p", t));
}

}  // namespace
}  // namespace sky::test
