/*
 * Keeps callbacks in a list under rising ids and runs them on request; a handle holds the list
 * weakly and removes its callback when reset, reassigned or destroyed.
 */
#include "platform/prefs/prefs_subscription.h"

#include <utility>
#include <vector>

namespace sky {

uint64_t PrefsListeners::Add(std::function<void()> callback) {
  // Ids start at 1, so the 0 of an empty handle matches no callback.
  const uint64_t id = nextId_++;
  callbacks_.emplace(id, std::make_shared<std::function<void()>>(std::move(callback)));
  return id;
}

void PrefsListeners::NotifyAll(const std::shared_ptr<PrefsListeners>& listeners) {
  // Walk a copy of the ids, holding the list and each callback alive while it runs.
  const std::shared_ptr<PrefsListeners> keep = listeners;
  std::vector<uint64_t> ids;
  for (const auto& [id, cb] : keep->callbacks_) ids.push_back(id);
  for (uint64_t id : ids) {
    // Looked up again because an earlier callback may have removed this one; callbacks added
    // meanwhile wait for the next round.
    const auto it = keep->callbacks_.find(id);
    if (it == keep->callbacks_.end()) continue;
    const auto callback = it->second;
    if (*callback) (*callback)();
  }
}

PrefsSubscription::PrefsSubscription(PrefsSubscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {
  other.listeners_.reset();
}

PrefsSubscription& PrefsSubscription::operator=(PrefsSubscription&& other) noexcept {
  if (this != &other) {
    // Without this the old callback would stay registered with no handle left to remove it.
    Reset();
    listeners_ = std::move(other.listeners_);
    other.listeners_.reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void PrefsSubscription::Reset() {
  if (auto listeners = listeners_.lock()) listeners->Remove(id_);
  listeners_.reset();
  id_ = 0;
}

}  // namespace sky
