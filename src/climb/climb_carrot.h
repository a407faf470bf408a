#pragma once
#include "platform/scene/component.h"

namespace sky {

// The carrot a climber carries into the climb: a child of each climber, tagged "Carrot", shown
// at scene start only while the stored "hasCarrot" is set. While its climber holds it, it sits
// on the climber's back whichever way the climber faces; a big eagle that takes it re-parents it.
class ClimbCarrot : public Component {
 public:
  void Start() override;
  void Update() override;

 private:
  void FaceWithHolder();

  SceneObject* holder_ = nullptr;
  float backX_ = 0.0f;  // local x while the holder faces right
};

}  // namespace sky
