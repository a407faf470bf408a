#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sky::cloud {

// Pages of query results kept as written out, per class. A write through this server makes
// stale the pages of its class that reach the first place it changed (a save that lands below
// a page leaves it as it is); a page also expires after `maxAge`, which bounds how long a write
// by another server on the same database goes unseen. A page read from the database while a
// write was under way is never kept.
class PageCache {
 public:
  using Clock = std::chrono::steady_clock;
  struct Ticket {
    std::string cls;
    std::string key;
    int64_t lastPlace = 0;
    uint64_t generation = 0;
  };
  // A write whose places are not known changes every page.
  static constexpr int64_t kEveryPlace = 1;

  // `now` reads the clock that ages the pages (a test gives its own).
  explicit PageCache(Clock::duration maxAge, std::function<Clock::time_point()> now = Clock::now)
      : maxAge_(maxAge), now_(std::move(now)) {}

  // The current page for `key` of class `cls`, which shows the order's places up to
  // `lastPlace` (1-based), or none; `ticket` is what Store needs after the database has been read.
  std::optional<std::string> Find(const std::string& cls, const std::string& key, int64_t lastPlace, Ticket& ticket);
  void Store(const Ticket& ticket, std::string text);
  // A write to `cls` has been committed; it changed nothing above place `firstPlace` (1-based)
  // of any order.
  void Changed(const std::string& cls, int64_t firstPlace = kEveryPlace);

 private:
  struct Page {
    std::string text;
    int64_t lastPlace = 0;
    uint64_t generation = 0;
    Clock::time_point madeAt;
  };
  static constexpr size_t kMaxPages = 1000;

  Clock::duration maxAge_;
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::map<std::string, uint64_t> generation_;  // by class
  std::map<std::pair<std::string, std::string>, Page> pages_;
};

}  // namespace sky::cloud
