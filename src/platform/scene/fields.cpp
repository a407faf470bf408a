/*
 * Carries out a component's field declarations in one of two modes. In Bind mode a declared name
 * is looked up in the component's JSON object, and its value is checked, resolved and written
 * through the caller's reference. In Collect mode no value is written and nothing is reported as
 * missing. Both modes fill the operation table and the list of set references. Unconsumed() is
 * meaningful only after the declarations have run, since it compares the JSON keys with the names
 * asked for so far.
 */
#include "platform/scene/fields.h"

#include <algorithm>

#include "platform/base/load_error.h"
#include "platform/scene/scene_object.h"

namespace sky {

// Only the addresses of both arguments are kept, so they must outlive this object. Null values are
// accepted and mean that no field is set.
Fields::Fields(const nlohmann::json& values, FieldResolver& resolver)
    : mode_(Mode::Bind), values_(&values), resolver_(&resolver) {
  if (!values.is_null() && !values.is_object()) throw LoadError("fields: expected an object");
}

Fields::Fields() : mode_(Mode::Collect) {}

const nlohmann::json* Fields::Value(const std::string& name) {
  // Recorded before the early returns, so a key written as null still counts as declared. Callers
  // that get nullptr leave their variable as it was.
  consumed_.push_back(name);
  if (mode_ != Mode::Bind || values_->is_null()) return nullptr;
  auto it = values_->find(name);
  return it == values_->end() || it->is_null() ? nullptr : &*it;
}

SceneObject* Fields::ResolveOne(const std::string& name, const nlohmann::json& v, bool templ) {
  if (!v.is_string()) throw LoadError("field '" + name + "': expected an object's name");
  const auto& text = v.get_ref<const std::string&>();
  return templ ? &resolver_->ResolveTemplate(name, text) : &resolver_->ResolveObject(name, text);
}

void Fields::Object(const std::string& name, SceneObject*& ref, Need need) {
  if (const auto* v = Value(name)) ref = ResolveOne(name, *v, false);
  Bound(name, ref, need, "an object");
}

void Fields::Template(const std::string& name, SceneObject*& ref, Need need) {
  if (const auto* v = Value(name)) ref = ResolveOne(name, *v, true);
  Bound(name, ref, need, "a template");
}

// Tests the reference itself, not the JSON, so one that was already set before binding satisfies
// Required.
void Fields::Bound(const std::string& name, SceneObject* ref, Need need, const char* kind) {
  if (ref) references_.emplace_back(name, ref);
  else if (need == Need::Required && mode_ == Mode::Bind)
    throw LoadError("field '" + name + "': required but not set (it names " + kind + ")");
}

void Fields::NeedPartOf(const std::string& field, const SceneObject& ref, const std::string& part,
                        bool present) const {
  if (!present && mode_ == Mode::Bind)
    throw LoadError("field '" + field + "': '" + ref.Path() + "' has no part '" + part + "', which it needs");
}

void Fields::NeedPart(const std::string& name, bool present) const {
  if (!present && mode_ == Mode::Bind) throw LoadError("part '" + name + "': required but the object has none");
}

void Fields::Objects(const std::string& name, std::vector<SceneObject*>& refs) {
  if (const auto* v = Value(name)) {
    if (!v->is_array()) throw LoadError("field '" + name + "': expected a list of object names");
    // A list in the scene replaces the earlier contents, and [] empties them; an absent key keeps
    // them.
    refs.clear();
    for (const auto& item : *v) refs.push_back(ResolveOne(name, item, false));
  }
  // Null entries are skipped but keep their index: {a, null, b} is listed as name[0] and name[2].
  for (size_t i = 0; i < refs.size(); ++i)
    if (refs[i]) references_.emplace_back(name + "[" + std::to_string(i) + "]", refs[i]);
}

void Fields::Clip(const std::string& name, AudioClip& clip) {
  if (const auto* v = Value(name)) {
    if (!v->is_string()) throw LoadError("field '" + name + "': expected a clip name");
    clip = resolver_->ResolveClip(name, v->get<std::string>());
  }
}

void Fields::Operation(const std::string& name, std::function<void()> op) {
  // The overloads share one map, so declaring a name again replaces the earlier operation,
  // whatever its kind.
  operations_[name] = {[op](const OperationArg&) { op(); }, OperationInfo::ArgKind::None};
}

void Fields::Operation(const std::string& name, std::function<void(float)> op) {
  operations_[name] = {[op](const OperationArg& a) {
                         // An argument of another kind is not converted: the string "5" arrives as
                         // 0.
                         op(std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f);
                       },
                       OperationInfo::ArgKind::Float};
}

void Fields::Operation(const std::string& name, std::function<void(const std::string&)> op) {
  operations_[name] = {[op](const OperationArg& a) {
                         op(std::holds_alternative<std::string>(a) ? std::get<std::string>(a)
                                                                   : std::string());
                       },
                       OperationInfo::ArgKind::String};
}

std::vector<std::string> Fields::Unconsumed() const {
  std::vector<std::string> out;
  // The mode is tested first because values_ is a null pointer in Collect mode.
  if (mode_ != Mode::Bind || !values_->is_object()) return out;
  for (const auto& [key, value] : values_->items())
    if (std::find(consumed_.begin(), consumed_.end(), key) == consumed_.end()) out.push_back(key);
  return out;
}

}  // namespace sky
