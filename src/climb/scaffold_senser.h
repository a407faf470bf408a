#pragma once

#include "platform/scene/component.h"

namespace sky {

// A trigger area that re-tags the platforms passing through it from "Scaffold" to "Score";
// the height score counts both tags, and both make a dropping climber solid again.
class ScaffoldSenser : public Component {
 public:
  void OnTriggerEnter(SceneObject& other) override;
};

}  // namespace sky
