#include "platform/gfx/animator.h"

#include <cmath>
#include <stdexcept>

namespace sky {

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
  for (const auto& [name, kind] : controller_->Parameters()) {
    if (kind == AnimatorController::ParameterKind::Bool) bools_[name] = false;
    else triggers_[name] = false;
  }
  for (const auto& [name, value] : controller_->Defaults()) bools_[name] = value;
  Enter(controller_->StartState());
}

void Animator::SetBool(const std::string& name, bool value) {
  auto it = bools_.find(name);
  if (it == bools_.end())
    throw std::runtime_error("animator '" + controllerName_ + "' has no bool '" + name + "'");
  it->second = value;
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end())
    throw std::runtime_error("animator '" + controllerName_ + "' has no trigger '" + name + "'");
  it->second = true;
  ++triggerCounts_[name];
}

void Animator::ResetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) it->second = false;
}

bool Animator::Holds(const AnimatorController::Transition& t) const {
  if (t.from != "any" && t.from != state_) return false;
  if (t.from == "any" && t.to == state_ && t.trigger.empty()) return false;
  if (!t.trigger.empty() && !triggers_.at(t.trigger)) return false;
  for (const auto& [name, value] : t.when)
    if (bools_.at(name) != value) return false;
  if (t.atEnd) {
    const auto& s = controller_->States().at(state_);
    if (s.loop || stateTime_ * s.fps < static_cast<float>(s.frames.size())) return false;
  }
  return true;
}

void Animator::Enter(const std::string& state) {
  state_ = state;
  stateTime_ = 0.0f;
}

const std::string& Animator::Advance(float dt) {
  stateTime_ += dt;
  for (const auto& t : controller_->Transitions()) {
    if (!Holds(t)) continue;
    if (!t.trigger.empty()) triggers_[t.trigger] = false;
    Enter(t.to);
    break;
  }
  return CurrentFrame();
}

const std::string& Animator::CurrentFrame() const {
  const auto& s = controller_->States().at(state_);
  const auto n = static_cast<long>(s.frames.size());
  long index = static_cast<long>(std::floor(stateTime_ * s.fps));
  index = s.loop ? index % n : std::min(index, n - 1);
  return s.frames[static_cast<size_t>(index)];
}

}  // namespace sky
