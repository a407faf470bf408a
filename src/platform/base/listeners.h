#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace sky {

// The callbacks of one notification, each held alive while it runs.
class Listeners {
 public:
  uint64_t Add(std::function<void()> callback);
  void Remove(uint64_t id) { callbacks_.erase(id); }
  // Callbacks may drop handles (their own too) or the notifier itself while this runs.
  static void NotifyAll(const std::shared_ptr<Listeners>& listeners);

 private:
  uint64_t nextId_ = 1;
  std::map<uint64_t, std::shared_ptr<std::function<void()>>> callbacks_;
};

}  // namespace sky
