#include "platform/base/listeners.h"

#include <utility>
#include <vector>

namespace sky {

uint64_t Listeners::Add(std::function<void()> callback) {
  const uint64_t id = nextId_++;
  callbacks_.emplace(id, std::make_shared<std::function<void()>>(std::move(callback)));
  return id;
}

void Listeners::NotifyAll(const std::shared_ptr<Listeners>& listeners) {
  // Walk a copy of the ids, holding the list and each callback alive while it runs.
  const std::shared_ptr<Listeners> keep = listeners;
  std::vector<uint64_t> ids;
  for (const auto& [id, cb] : keep->callbacks_) ids.push_back(id);
  for (uint64_t id : ids) {
    const auto it = keep->callbacks_.find(id);
    if (it == keep->callbacks_.end()) continue;
    const auto callback = it->second;
    if (*callback) (*callback)();
  }
}

}  // namespace sky
