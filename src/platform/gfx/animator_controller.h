#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky {

// The authored states of an animation controller, read from assets/anim/NAME.json:
//   {"parameters": {"Grounded": "bool", "Jump": "trigger"}, "defaults": {"Grounded": true},
//    "start": "Idle",
//    "states": {"Idle": {"frames": ["rabbit:idle"], "fps": 4, "loop": true}, ...},
//    "transitions": [{"from": "any"|"Idle", "to": "Jump", "trigger": "Jump",
//                     "when": {"Grounded": false}, "atEnd": false}, ...]}
// Transitions are tried in file order; the first whose conditions all hold is taken.
//
// A state may also move its object: "motion" is a list of keyframes [seconds, x, y], the
// object's offset from its authored local position at that time since the state was entered
// (reference pixels for canvas objects, world units for world objects). Offsets are linear
// between keys, the first key's before it and the last key's after it; a looping state's
// motion repeats with the length of its last key.
//   "Selected": {"frames": ["menu_buttons:ta"], "loop": false,
//                "motion": [[0, 0, 0], [0.25, 0, 430]]}
// A state without "motion" leaves the object where it is, so code may move it meanwhile.
// Motion needs the animator to know its object (Animator::Attach).
class AnimatorController {
 public:
  enum class ParameterKind { Bool, Trigger };
  struct MotionKey {
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
  };
  struct State {
    std::vector<std::string> frames;
    float fps = 8.0f;
    bool loop = true;
    std::vector<MotionKey> motion;  // empty: the state does not move its object
  };
  struct Transition {
    std::string from;  // "any" matches every state
    std::string to;
    std::string trigger;                // empty: none
    std::map<std::string, bool> when;  // bool parameters that must hold these values
    bool atEnd = false;                 // the state has shown its last frame (not looping)
  };

  static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& data,
                                                         const std::string& fileName);
  static std::shared_ptr<const AnimatorController> LoadFile(const std::filesystem::path& path);

  const std::map<std::string, ParameterKind>& Parameters() const { return parameters_; }
  const std::map<std::string, bool>& Defaults() const { return defaults_; }
  const std::string& StartState() const { return start_; }
  const std::map<std::string, State>& States() const { return states_; }
  const std::vector<Transition>& Transitions() const { return transitions_; }

 private:
  std::map<std::string, ParameterKind> parameters_;
  std::map<std::string, bool> defaults_;
  std::string start_;
  std::map<std::string, State> states_;
  std::vector<Transition> transitions_;
};

}  // namespace sky
