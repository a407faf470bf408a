#include "servers/cloud/rank_index.h"

namespace sky::cloud {

void RankIndex::Reset(int64_t version, const std::vector<Key>& keys) {
  tree_.clear();
  for (const Key& k : keys) tree_.insert(k);
  version_ = version;
}

void RankIndex::Apply(int64_t version, const Key* before, const Key& after) {
  if (!Matches(version - 1)) return Invalidate();
  if (before && tree_.erase(*before) == 0) return Invalidate();
  tree_.insert(after);
  version_ = version;
}

}  // namespace sky::cloud
