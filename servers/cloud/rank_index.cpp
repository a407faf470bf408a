#include "servers/cloud/rank_index.h"

#include <algorithm>

namespace sky::cloud {

void RankIndex::Reset(int64_t version, const std::vector<Key>& keys) {
  tree_.clear();
  for (const Key& k : keys) tree_.insert(k);
  version_ = version;
}

std::optional<int64_t> RankIndex::Apply(int64_t version, const Key* before, const Key& after) {
  if (!Matches(version - 1)) {
    Invalidate();
    return std::nullopt;
  }
  // The places ahead of both the old and the new one hold the same objects before and after.
  int64_t first = 0;
  if (before) {
    first = Rank(*before);
    if (tree_.erase(*before) == 0) {
      Invalidate();
      return std::nullopt;
    }
  }
  tree_.insert(after);
  version_ = version;
  const int64_t now = Rank(after);
  return before ? std::min(first, now) : now;
}

}  // namespace sky::cloud
