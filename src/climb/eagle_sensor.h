#pragma once
#include "platform/scene/component.h"

namespace sky {

// On a child of the small eagle: when the climber's body touches it, the eagle's body becomes
// dynamic, so that gravity and pushes act on it while its flight goes on.
class EagleSensor : public Component {
 public:
  void OnCollisionEnter(const Contact& contact) override;
};

}  // namespace sky
