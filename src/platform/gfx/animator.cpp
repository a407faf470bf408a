/*
 * Plays an authored state machine on one scene object. ReadAnimator builds the part from scene
 * JSON with a shared, read-only controller; callers then set bools and triggers, and each Advance
 * turns them into at most one change of state. The current state and the time since it was entered
 * decide both the frame and the motion offset, so Enter resets the two together. Lookups with at()
 * rely on AnimatorController::Parse having checked the names.
 */
#include "platform/gfx/animator.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/scene/part_assets.h"
#include "platform/scene/scene_object.h"

namespace sky {

namespace {
// The controller named by an "animator" part, read from assets/anim once per loader and shared
// by every animator that names it.
std::shared_ptr<const AnimatorController> Controller(const std::string& name, const std::string& where,
                                                     PartAssets& assets) {
  // A reference to the cache slot, so the assignment after loading fills it; a load that throws
  // leaves it empty.
  std::shared_ptr<const void>& shared = assets.Shared("anim/" + name);
  if (shared) return std::static_pointer_cast<const AnimatorController>(shared);
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos)
    throw LoadError(where + ", animator.controller: '" + name + "' is not a controller name");
  const std::filesystem::path path = assets.AssetsDir() / "anim" / (name + ".json");
  if (!std::filesystem::exists(path))
    throw LoadError(where + ", animator.controller: no file assets/anim/" + name + ".json");
  try {
    auto controller = AnimatorController::LoadFile(path);
    shared = controller;
    return controller;
  } catch (const LoadError& e) {
    throw LoadError(where + ", animator.controller: " + e.what());
  }
}

// Scene file part: {"controller": "rabbit"}, a file under assets/anim.
std::unique_ptr<Part> ReadAnimator(const nlohmann::json& part, const std::string& where,
                                   PartAssets& assets, SceneObject& object) {
  JsonReader r(part, where + ", animator");
  r.OnlyKeys({"controller"});
  const std::string name = r.String("controller", "");
  auto animator = std::make_unique<Animator>(Controller(name, where, assets));
  animator->SetControllerName(name);
  animator->Attach(object);
  return animator;
}
}  // namespace

const PartKind Animator::kKind{{.key = "animator", .order = 40, .read = ReadAnimator}};

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
  // Every declared parameter gets an entry here, before the defaults are laid over it; the reverse
  // order would wipe them.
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

// Unlike in SetBool, an unknown name is no error and reads as false.
bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end())
    throw std::runtime_error("animator '" + controllerName_ + "' has no trigger '" + name + "'");
  it->second = true;
  // Counts calls, even when the trigger was already set.
  ++triggerCounts_[name];
}

void Animator::ResetTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) it->second = false;
}

bool Animator::Holds(const AnimatorController::Transition& t) const {
  if (t.from != "any" && t.from != state_) return false;
  // Without this, such a transition would hold on every Advance and keep restarting the state it
  // leads to. With a trigger, re-entering is allowed.
  if (t.from == "any" && t.to == state_ && t.trigger.empty()) return false;
  if (!t.trigger.empty() && !triggers_.at(t.trigger)) return false;
  for (const auto& [name, value] : t.when)
    if (bools_.at(name) != value) return false;
  if (t.atEnd) {
    const auto& s = controller_->States().at(state_);
    // Four frames at 8 fps have ended once stateTime_ reaches 0.5; a looping state never ends.
    if (s.loop || stateTime_ * s.fps < static_cast<float>(s.frames.size())) return false;
  }
  return true;
}

void Animator::Enter(const std::string& state) {
  state_ = state;
  stateTime_ = 0.0f;
}

void Animator::Attach(SceneObject& owner) {
  // A second call after a motion has moved the object would otherwise take the shifted position as
  // origin.
  if (owner_ == &owner) return;
  owner_ = &owner;
  origin_ = owner.LocalPosition();
}

const std::string& Animator::Advance(float dt) {
  stateTime_ += dt;
  // The state being left shows the end of its track first, so that a slide whose state ends
  // on time does not stop one frame short of its last key.
  ApplyMotion();
  for (const auto& t : controller_->Transitions()) {
    if (!Holds(t)) continue;
    // Only the trigger of the transition taken is used up; others stay set for later calls.
    if (!t.trigger.empty()) triggers_[t.trigger] = false;
    Enter(t.to);
    ApplyMotion();
    break;
  }
  return CurrentFrame();
}

void Animator::ApplyMotion() {
  if (owner_ && !controller_->States().at(state_).motion.empty())
    owner_->SetLocalPosition(origin_ + MotionOffset());
}

Vector2 Animator::MotionOffset() const {
  const auto& s = controller_->States().at(state_);
  const auto& keys = s.motion;
  if (keys.empty()) return {};
  float t = stateTime_;
  const float length = keys.back().time;
  // A lone key at time 0 has length 0, which fmod would turn into NaN.
  if (s.loop && length > 0.0f) t = std::fmod(t, length);
  if (t <= keys.front().time) return {keys.front().x, keys.front().y};
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t > keys[i].time) continue;
    const auto& a = keys[i - 1];
    const auto& b = keys[i];
    // With keys at 0 and 0.25 s and y going from 0 to 430, t = 0.1 gives f = 0.4 and y = 172. The
    // strictly increasing times from ParseMotion keep the divisor above zero.
    const float f = (t - a.time) / (b.time - a.time);
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
  }
  return {keys.back().x, keys.back().y};
}

const std::string& Animator::CurrentFrame() const {
  const auto& s = controller_->States().at(state_);
  const auto n = static_cast<long>(s.frames.size());
  long index = static_cast<long>(std::floor(stateTime_ * s.fps));
  // At index 4 of 3 frames a looping state shows frame 1, while one that does not loop stays on
  // frame 2.
  index = s.loop ? index % n : std::min(index, n - 1);
  return s.frames[static_cast<size_t>(index)];
}

}  // namespace sky
