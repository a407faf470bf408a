/*
 * Refills a caller's bucket by the time passed since its last request, then takes one token or
 * refuses, with one mutex guarding all the buckets.
 */
#include "servers/cloud/rate_limiter.h"

#include <algorithm>

namespace sky::cloud {

namespace {
// Beyond this many callers the full buckets are forgotten (they would allow a burst anyway).
constexpr size_t kPruneAbove = 100000;
}

bool RateLimiter::Allow(const std::string& caller, Clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (buckets_.size() > kPruneAbove) Prune(now);
  auto [it, fresh] = buckets_.try_emplace(caller, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double seconds = std::chrono::duration<double>(now - b.last).count();
    // With a burst of 10 and 2 per second, 3 tokens left become 6 after 1.5 s and stop at 10 after
    // 3.5 s.
    b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    b.last = now;
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

void RateLimiter::Prune(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    const double seconds = std::chrono::duration<double>(now - it->second.last).count();
    // Forgetting a full bucket loses nothing: the caller's next request starts with a full one as
    // well.
    if (it->second.tokens + seconds * perSecond_ >= burst_) it = buckets_.erase(it);
    else ++it;
  }
}

}  // namespace sky::cloud
