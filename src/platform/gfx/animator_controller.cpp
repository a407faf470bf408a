/*
 * Turns an animation controller's JSON into a read-only AnimatorController. LoadFile reads the
 * file and hands the data to Parse, which works in order of dependence: parameters before the
 * defaults, states before the start state and the transitions, so that names can be checked
 * against what is already known. A name that does not fit is an error, and the Animator can
 * therefore look up states and parameters without checks of its own.
 */
#include "platform/gfx/animator_controller.h"

#include <cmath>

#include "platform/base/file_text.h"
#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"

namespace sky {

namespace {

// Keyframes [seconds, x, y] with times from 0 up, strictly increasing.
std::vector<AnimatorController::MotionKey> ParseMotion(const nlohmann::json& j,
                                                      const JsonReader& r) {
  if (!j.is_array() || j.empty()) r.Fail("motion", "expected a list of keys [seconds, x, y]");
  std::vector<AnimatorController::MotionKey> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& k = j[i];
    const std::string at = "key " + std::to_string(i) + ": ";
    if (!k.is_array() || k.size() != 3 || !k[0].is_number() || !k[1].is_number() ||
        !k[2].is_number())
      r.Fail("motion", at + "expected [seconds, x, y]");
    // Converting to float first lets the checks see the stored values: times 1.0 and 1.00000001
    // become equal and are refused as not increasing.
    AnimatorController::MotionKey key{k[0].get<float>(), k[1].get<float>(), k[2].get<float>()};
    if (!std::isfinite(key.time) || !std::isfinite(key.x) || !std::isfinite(key.y))
      r.Fail("motion", at + "numbers must be finite");
    if (key.time < 0.0f) r.Fail("motion", at + "time must not be negative");
    // MotionOffset divides by the gap between neighbouring times, so it must not be zero.
    if (!keys.empty() && key.time <= keys.back().time)
      r.Fail("motion", at + "times must increase from key to key");
    keys.push_back(key);
  }
  return keys;
}

AnimatorController::State ParseState(const nlohmann::json& j, const std::string& where) {
  JsonReader r(j, where);
  r.OnlyKeys({"frames", "fps", "loop", "motion"});
  AnimatorController::State s;
  s.frames = r.Strings("frames");
  // CurrentFrame takes the index modulo the frame count, so an empty list would divide by zero.
  if (s.frames.empty()) r.Fail("frames", "needs at least one frame");
  s.fps = r.Float("fps", 8.0f);
  if (s.fps <= 0.0f) r.Fail("fps", "must be greater than 0");
  s.loop = r.Bool("loop", true);
  // A missing key leaves the list empty, which means no motion; an empty list in the file is
  // refused instead.
  if (j.contains("motion")) s.motion = ParseMotion(j["motion"], r);
  return s;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const nlohmann::json& data,
                                                                   const std::string& fileName) {
  auto c = std::make_shared<AnimatorController>();
  JsonReader r(data, fileName);
  r.OnlyKeys({"parameters", "defaults", "start", "states", "transitions"});
  if (data.contains("parameters")) {
    for (const auto& [name, kind] : data["parameters"].items()) {
      if (kind == "bool") c->parameters_[name] = ParameterKind::Bool;
      else if (kind == "trigger") c->parameters_[name] = ParameterKind::Trigger;
      else throw LoadError(fileName + ": parameters." + name + ": expected \"bool\" or \"trigger\"");
    }
  }
  if (data.contains("defaults")) {
    for (const auto& [name, value] : data["defaults"].items()) {
      // Triggers cannot have a default; they start unset.
      auto it = c->parameters_.find(name);
      if (it == c->parameters_.end() || it->second != ParameterKind::Bool || !value.is_boolean())
        throw LoadError(fileName + ": defaults." + name + ": not a bool parameter with true/false");
      c->defaults_[name] = value.get<bool>();
    }
  }
  if (!data.contains("states") || !data["states"].is_object() || data["states"].empty())
    throw LoadError(fileName + ": states: expected at least one state");
  for (const auto& [name, state] : data["states"].items())
    c->states_[name] = ParseState(state, fileName + ": states." + name);
  // The fallback is the first name in the map's sorted order, not the first in the file: of "Run"
  // and "Idle" it is "Idle".
  c->start_ = r.String("start", c->states_.begin()->first);
  if (!c->states_.count(c->start_)) r.Fail("start", "no state '" + c->start_ + "'");
  if (data.contains("transitions")) {
    if (!data["transitions"].is_array()) r.Fail("transitions", "expected a list");
    int i = 0;
    for (const auto& t : data["transitions"]) {
      // Messages count transitions from 0, as in "transitions[0]".
      const std::string where = fileName + ": transitions[" + std::to_string(i++) + "]";
      JsonReader tr(t, where);
      tr.OnlyKeys({"from", "to", "trigger", "when", "atEnd"});
      Transition x;
      x.from = tr.String("from", "any");
      x.to = tr.String("to", "");
      if (x.from != "any" && !c->states_.count(x.from)) tr.Fail("from", "no state '" + x.from + "'");
      if (!c->states_.count(x.to)) tr.Fail("to", "no state '" + x.to + "'");
      x.trigger = tr.String("trigger", "");
      // count() comes first because operator[] would add an unknown name to the parameters.
      if (!x.trigger.empty() && (!c->parameters_.count(x.trigger) ||
                                 c->parameters_[x.trigger] != ParameterKind::Trigger))
        tr.Fail("trigger", "'" + x.trigger + "' is not a trigger parameter");
      if (t.contains("when")) {
        for (const auto& [name, value] : t["when"].items()) {
          if (!c->parameters_.count(name) || c->parameters_[name] != ParameterKind::Bool ||
              !value.is_boolean())
            tr.Fail("when", "'" + name + "' is not a bool parameter with true/false");
          x.when[name] = value.get<bool>();
        }
      }
      x.atEnd = tr.Bool("atEnd", false);
      // File order is kept, since Animator::Advance takes the first transition that holds.
      c->transitions_.push_back(std::move(x));
    }
  }
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::LoadFile(
    const std::filesystem::path& path) {
  // With exceptions turned off, bad JSON comes back as a discarded value and is reported as a
  // LoadError, the type that the animator's loading code catches to add the scene location.
  nlohmann::json data = nlohmann::json::parse(FileText::Read(path), nullptr, false);
  if (data.is_discarded()) throw LoadError(path.string() + ": not valid JSON");
  return Parse(data, path.filename().string());
}

}  // namespace sky
