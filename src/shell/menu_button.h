#pragma once

#include "platform/core/component.h"

namespace sky {

// The menu's buttons. `canTouched` is the class-wide touch lock: a mode can be chosen only
// while it is true.
class MenuButton : public Component {
 public:
  static bool GetTouched() { return canTouched; }

  void Start() override;

  static bool canTouched;
};

}  // namespace sky
