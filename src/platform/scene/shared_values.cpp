/*
 * Keeps a run's named whole numbers in one ordered map; only Add creates a name, while lookups and
 * Restore work on those already there.
 */
#include "platform/scene/shared_values.h"

#include <stdexcept>

namespace sky {

void SharedValues::Add(const std::string& name, int32_t initial) { values_.try_emplace(name, initial); }

// The reference stays valid while further names are added, since map entries do not move.
ProtectedInt& SharedValues::At(std::string_view name) {
  const auto it = values_.find(name);
  if (it == values_.end()) throw std::logic_error("no shared value " + std::string(name) + " in this run");
  return it->second;
}

int32_t SharedValues::Get(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) throw std::logic_error("no shared value " + std::string(name) + " in this run");
  return it->second.Get();
}

SharedValues::Snapshot SharedValues::Take() const {
  Snapshot out;
  for (const auto& [name, value] : values_) out.emplace(name, value.Get());
  return out;
}

// With a=1 and b=2 here, restoring {a=5, c=9} gives a=5, leaves b=2 and creates no c.
void SharedValues::Restore(const Snapshot& values) {
  for (const auto& [name, value] : values)
    if (const auto it = values_.find(name); it != values_.end()) it->second = value;
}

}  // namespace sky
