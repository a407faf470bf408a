#pragma once

#include "platform/scene/component.h"

namespace sky {

// Marks a platform of the tutorial climb. It has no behaviour of its own: the platforms are
// placed in the scene, and the tutorial climber only shows or hides them.
class TutorialScaffold : public Component {};

}  // namespace sky
