#pragma once
#include <mutex>
#include <string>
#include <unordered_map>

namespace sky::cloud {

// How many connections each address holds, so that one address cannot take every connection
// the server will keep. Connections end on any thread, hence the lock.
class ConnectionCounts {
 public:
  explicit ConnectionCounts(int perAddress) : perAddress_(perAddress) {}

  // Counts one more connection of `address`; false (and nothing counted) when it holds its share.
  bool Add(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    int& n = counts_[address];
    if (n >= perAddress_) return false;
    ++n;
    return true;
  }
  void Remove(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(address);
    if (it != counts_.end() && --it->second <= 0) counts_.erase(it);
  }

 private:
  const int perAddress_;
  std::mutex mutex_;
  std::unordered_map<std::string, int> counts_;
};

}  // namespace sky::cloud
