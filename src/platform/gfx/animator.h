#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/base/vector2.h"
#include "platform/gfx/animator_controller.h"
#include "platform/scene/part.h"
#include "platform/scene/part_kind.h"

namespace sky {

class SceneObject;
class Sprite;

// Runs an AnimatorController for one object: named bool and trigger parameters choose the
// state, and the state's frames are shown on the object's sprite or image. Once attached to
// its object, a state's motion track moves that object (see AnimatorController).
class Animator : public Part {
 public:
  // The kind of the "animator" of a scene file's objects.
  static const PartKind kKind;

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

  // The object that motion tracks move; its local position now is the offsets' origin.
  // Attaching again to the same object changes nothing.
  void Attach(SceneObject& owner);
  SceneObject* Owner() const { return owner_; }

  // Takes at most one transition, advances the frame clock, moves the attached object along
  // the state's motion and returns the frame to show.
  const std::string& Advance(float dt);
  const std::string& CurrentFrame() const;
  // The current state's offset from the origin; zero for a state without motion.
  Vector2 MotionOffset() const;

 private:
  bool Holds(const AnimatorController::Transition& t) const;
  void Enter(const std::string& state);
  void ApplyMotion();

  std::shared_ptr<const AnimatorController> controller_;
  std::string controllerName_;
  std::map<std::string, bool> bools_;
  std::map<std::string, bool> triggers_;
  std::map<std::string, int> triggerCounts_;
  std::string state_;
  float stateTime_ = 0.0f;
  SceneObject* owner_ = nullptr;
  Vector2 origin_;
};

}  // namespace sky
