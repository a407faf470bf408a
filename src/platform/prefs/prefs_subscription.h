#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace sky {

// The alteration callbacks of one store, each held alive while it runs.
class PrefsListeners {
 public:
  uint64_t Add(std::function<void()> callback);
  void Remove(uint64_t id) { callbacks_.erase(id); }
  // Callbacks may drop handles (their own too) or the store itself while this runs.
  static void NotifyAll(const std::shared_ptr<PrefsListeners>& listeners);

 private:
  uint64_t nextId_ = 1;
  std::map<uint64_t, std::shared_ptr<std::function<void()>>> callbacks_;
};

// Keeps one alteration callback alive; unsubscribes when destroyed. Safe to outlive the store.
class PrefsSubscription {
 public:
  PrefsSubscription() = default;
  PrefsSubscription(std::weak_ptr<PrefsListeners> listeners, uint64_t id)
      : listeners_(std::move(listeners)), id_(id) {}
  PrefsSubscription(PrefsSubscription&& other) noexcept;
  PrefsSubscription& operator=(PrefsSubscription&& other) noexcept;
  PrefsSubscription(const PrefsSubscription&) = delete;
  PrefsSubscription& operator=(const PrefsSubscription&) = delete;
  ~PrefsSubscription() { Reset(); }
  void Reset();

 private:
  std::weak_ptr<PrefsListeners> listeners_;
  uint64_t id_ = 0;
};

}  // namespace sky
