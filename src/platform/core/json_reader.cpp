/*
 * Reads typed values out of one JSON object and turns bad input into a LoadError that names the
 * field by its place, such as where_ + "." + key. The value readers share one path: Get looks the
 * key up, an absent value gives the fallback (an empty list in Strings), and a value of the wrong
 * shape ends in Fail, which throws.
 */
#include "platform/core/json_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/core/load_error.h"

namespace sky {

JsonReader::JsonReader(const nlohmann::json& part, std::string where)
    : part_(part), where_(std::move(where)) {
  if (!part_.is_object()) throw LoadError(where_ + ": expected an object");
}

void JsonReader::OnlyKeys(std::initializer_list<const char*> known) const {
  // Keys are compared by their text, and one whose value is null must still be known.
  for (const auto& [key, value] : part_.items()) {
    const bool ok = std::any_of(known.begin(), known.end(),
                                [&](const char* k) { return key == k; });
    if (!ok) throw LoadError(where_ + "." + key + ": unknown field");
  }
}

bool JsonReader::Has(const char* key) const { return Get(key) != nullptr; }

// An explicit null counts as absent, so for {"x": null} Has("x") is false and Float("x", 2)
// returns 2.
const nlohmann::json* JsonReader::Get(const char* key) const {
  auto it = part_.find(key);
  return it == part_.end() || it->is_null() ? nullptr : &*it;
}

void JsonReader::Fail(const char* key, const std::string& what) const {
  throw LoadError(where_ + "." + key + ": " + what);
}

float JsonReader::Float(const char* key, float fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  if (!v->is_number()) Fail(key, "expected a number");
  return v->get<float>();
}

int JsonReader::Int(const char* key, int fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  // Stricter than Float: 3.0 is parsed as a floating-point number and is refused here, while Float
  // takes both 3 and 3.5.
  if (!v->is_number_integer()) Fail(key, "expected a whole number");
  return v->get<int>();
}

bool JsonReader::Bool(const char* key, bool fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  if (!v->is_boolean()) Fail(key, "expected true or false");
  return v->get<bool>();
}

std::string JsonReader::String(const char* key, const std::string& fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  if (!v->is_string()) Fail(key, "expected a string");
  return v->get<std::string>();
}

Vector2 JsonReader::Vec2(const char* key, Vector2 fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  // The order matters: type and size are tested before the elements are indexed, so [1] fails
  // without reaching (*v)[1].
  if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
    Fail(key, "expected [x, y]");
  return {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

Color JsonReader::Colour(const char* key, Color fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  const bool ok = v->is_array() && (v->size() == 3 || v->size() == 4) &&
                  std::all_of(v->begin(), v->end(), [](const auto& c) { return c.is_number(); });
  if (!ok) Fail(key, "expected [r, g, b] or [r, g, b, a] with channels 0..1");
  // Alpha defaults to opaque: [1, 0, 0] gives {1, 0, 0, 1}.
  Color c{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
          v->size() == 4 ? (*v)[3].get<float>() : 1.0f};
  return c;
}

int JsonReader::Choice(const char* key, std::initializer_list<const char*> choices,
                       int fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  std::string list;
  // index is both the result and the sign that list needs a comma. With choices "a", "b", "c", the
  // value "b" returns 1, while "z" or a number matches nothing and fails with "a, b, c" in the
  // message.
  int index = 0;
  for (const char* c : choices) {
    if (v->is_string() && v->get<std::string>() == c) return index;
    list += (index++ ? ", " : "") + std::string(c);
  }
  Fail(key, "expected one of " + list);
}

std::vector<std::string> JsonReader::Strings(const char* key) const {
  const auto* v = Get(key);
  if (!v) return {};
  // A lone string is accepted as a list of one.
  if (v->is_string()) return {v->get<std::string>()};
  if (!v->is_array()) Fail(key, "expected a list of strings");
  std::vector<std::string> out;
  for (const auto& s : *v) {
    if (!s.is_string()) Fail(key, "expected a list of strings");
    out.push_back(s.get<std::string>());
  }
  return out;
}

}  // namespace sky
