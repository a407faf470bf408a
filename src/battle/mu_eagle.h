#pragma once

#include "platform/scene/component.h"

namespace sky {

// An eagle of the battle's flock: it has no behaviour of its own, the flock is moved as a whole
// by MUEnemyGenerator's march.
class MUEagle : public Component {};

}  // namespace sky
