/*
 * Registers each kind of part as its static object is constructed, refusing a clashing key or
 * order, and keeps the list sorted by read order.
 */
#include "platform/scene/part_kind.h"

#include <algorithm>
#include <stdexcept>

namespace sky {

namespace {
// Filled while the program's static objects are made, which is before any scene is read.
std::vector<const PartKind*>& Kinds() {
  // Made on the first call, so kinds defined in other files can register in whatever order their
  // static objects are constructed.
  static std::vector<const PartKind*> kinds;
  return kinds;
}
}  // namespace

// The slot is the count of kinds registered before this one, not its read position: orders 20 then
// 10 get slots 0 and 1, yet All() lists 10 first.
PartKind::PartKind(Spec spec) : spec_(spec), slot_(static_cast<int>(Kinds().size())) {
  std::vector<const PartKind*>& kinds = Kinds();
  for (const PartKind* other : kinds) {
    if (std::string(other->Key()) == spec_.key)
      throw std::logic_error(std::string("two kinds of part named '") + spec_.key + "'");
    if (other->spec_.order == spec_.order)
      throw std::logic_error(std::string("kinds of part '") + other->Key() + "' and '" + spec_.key +
                             "' share their read order");
  }
  if (slot_ >= kMaxKinds) throw std::logic_error("more than PartKind::kMaxKinds kinds of part");
  auto at = std::find_if(kinds.begin(), kinds.end(),
                         [&](const PartKind* k) { return k->spec_.order > spec_.order; });
  kinds.insert(at, this);
}

const std::vector<const PartKind*>& PartKind::All() { return Kinds(); }

}  // namespace sky
