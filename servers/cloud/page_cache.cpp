#include "servers/cloud/page_cache.h"

namespace sky::cloud {

std::optional<std::string> PageCache::Find(const std::string& cls, const std::string& key, int64_t lastPlace,
                                           Ticket& ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  ticket = {cls, key, lastPlace, generation_[cls]};
  const auto it = pages_.find({cls, key});
  if (it == pages_.end() || it->second.generation != ticket.generation ||
      now_() - it->second.madeAt > maxAge_)
    return std::nullopt;
  return it->second.text;
}

void PageCache::Store(const Ticket& ticket, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A write committed since the ticket was taken may or may not be in this page.
  if (generation_[ticket.cls] != ticket.generation) return;
  if (pages_.size() >= kMaxPages) pages_.clear();
  pages_[{ticket.cls, ticket.key}] = {std::move(text), ticket.lastPlace, ticket.generation, now_()};
}

// Pages that end above the first changed place are carried into the new generation; the rest
// of the class's pages go.
void PageCache::Changed(const std::string& cls, int64_t firstPlace) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t old = generation_[cls]++;
  for (auto it = pages_.lower_bound({cls, std::string()}); it != pages_.end() && it->first.first == cls;) {
    if (it->second.generation == old && it->second.lastPlace < firstPlace) {
      it->second.generation = old + 1;
      ++it;
    } else {
      it = pages_.erase(it);
    }
  }
}

}  // namespace sky::cloud
