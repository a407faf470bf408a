#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sky::cloud {

// A token bucket per caller (an address or an installation): `burst` requests at once, then
// `perSecond` more each second. A rate of 0 lets everything through.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

  bool Allow(const std::string& caller, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point last;
  };
  void Prune(Clock::time_point now);

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace sky::cloud
