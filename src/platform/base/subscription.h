#pragma once
#include <cstdint>
#include <memory>

#include "platform/base/listeners.h"

namespace sky {

// Keeps one callback subscribed; unsubscribes when destroyed. Safe to outlive the notifier.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<Listeners> listeners, uint64_t id)
      : listeners_(std::move(listeners)), id_(id) {}
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }
  void Reset();

 private:
  std::weak_ptr<Listeners> listeners_;
  uint64_t id_ = 0;
};

}  // namespace sky
