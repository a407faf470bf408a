#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sky::cloud {

// Pages of query results kept as written out, per class. Every write through this server
// makes its class's pages stale at once; a page also expires after `maxAge`, which bounds how
// long a write by another server on the same database goes unseen. A page read from the
// database while a write was under way is never kept.
class PageCache {
 public:
  using Clock = std::chrono::steady_clock;
  struct Ticket {
    std::string cls;
    std::string key;
    uint64_t generation = 0;
  };

  // `now` reads the clock that ages the pages (a test gives its own).
  explicit PageCache(Clock::duration maxAge, std::function<Clock::time_point()> now = Clock::now)
      : maxAge_(maxAge), now_(std::move(now)) {}

  // The current page for `key` of class `cls`, or none; `ticket` is what Store needs after
  // the database has been read.
  std::optional<std::string> Find(const std::string& cls, const std::string& key, Ticket& ticket);
  void Store(const Ticket& ticket, std::string text);
  // A write to `cls` has been committed.
  void Changed(const std::string& cls);

 private:
  struct Page {
    std::string text;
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
