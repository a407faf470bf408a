#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace sky::cloud {

// The objects of one class in the order of one integer field (the field descending, then the
// earlier update, then the earlier row), in a tree that counts what lies ahead of any place
// in logarithmic time. It stands for the database as of one number of saves of the class (its
// version): the store asks it only when the database reads that same number, in the same
// statement as the object, so it never answers for a board that has moved on. Not locked:
// the store guards it.
class RankIndex {
 public:
  struct Key {
    int64_t value = 0;
    int64_t updatedAt = 0;
    int64_t rid = 0;
  };

  // Made afresh from every object, as of `version` saves.
  void Reset(int64_t version, const std::vector<Key>& keys);
  // Save number `version` moved an object from `before` to `after` (or, with no `before`,
  // made it): the first place (1-based) the move changed, every place above it holding what it
  // held. A save out of turn leaves the index matching no version until the next Reset, and
  // answers none.
  std::optional<int64_t> Apply(int64_t version, const Key* before, const Key& after);
  // Matches no version any more (a save whose outcome is unknown).
  void Invalidate() { version_ = kNone; }

  bool Matches(int64_t version) const { return version_ != kNone && version_ == version; }
  // Stands for some number of saves (an invalidated index waits for a Reset).
  bool Valid() const { return version_ != kNone; }
  // Behind the database's `version`: only a Reset brings it level again.
  bool Behind(int64_t version) const { return version_ == kNone || version_ < version; }
  void Swap(RankIndex& other) {
    tree_.swap(other.tree_);
    std::swap(version_, other.version_);
  }
  // The 1-based place of `key`.
  int64_t Rank(const Key& key) const { return static_cast<int64_t>(tree_.order_of_key(key)) + 1; }

 private:
  struct Ahead {
    bool operator()(const Key& a, const Key& b) const {
      if (a.value != b.value) return a.value > b.value;
      if (a.updatedAt != b.updatedAt) return a.updatedAt < b.updatedAt;
      return a.rid < b.rid;
    }
  };
  using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, Ahead, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  static constexpr int64_t kNone = -1;

  int64_t version_ = kNone;
  Tree tree_;
};

}  // namespace sky::cloud
