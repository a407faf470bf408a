#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/gfx/animator_controller.h"

namespace sky {

class Sprite;

// Runs an AnimatorController for one object: named bool and trigger parameters choose the
// state, and the state's frames are shown on the object's sprite or image.
class Animator {
 public:
  explicit Animator(std::shared_ptr<const AnimatorController> controller);

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // A trigger stays set until a transition uses it.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  // How often each trigger was fired (for the simulator's dump).
  const std::map<std::string, int>& TriggerCounts() const { return triggerCounts_; }
  const std::map<std::string, bool>& Bools() const { return bools_; }
  const std::string& State() const { return state_; }
  const std::string& ControllerName() const { return controllerName_; }
  void SetControllerName(std::string name) { controllerName_ = std::move(name); }

  // Takes at most one transition, advances the frame clock and returns the frame to show.
  const std::string& Advance(float dt);
  const std::string& CurrentFrame() const;

 private:
  bool Holds(const AnimatorController::Transition& t) const;
  void Enter(const std::string& state);

  std::shared_ptr<const AnimatorController> controller_;
  std::string controllerName_;
  std::map<std::string, bool> bools_;
  std::map<std::string, bool> triggers_;
  std::map<std::string, int> triggerCounts_;
  std::string state_;
  float stateTime_ = 0.0f;
};

}  // namespace sky
