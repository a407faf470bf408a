#include "servers/cloud/page_cache.h"

namespace sky::cloud {

std::optional<std::string> PageCache::Find(const std::string& cls, const std::string& key, Ticket& ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  ticket = {cls, key, generation_[cls]};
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
  pages_[{ticket.cls, ticket.key}] = {std::move(text), ticket.generation, now_()};
}

void PageCache::Changed(const std::string& cls) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_[cls];
}

}  // namespace sky::cloud
