/*
 * Checks and converts the fields of one JSON object. The typed getters look fields up through Get,
 * so a missing field yields the caller's fallback, or an empty list in Strings, while one of the
 * wrong kind ends in Fail with its full name. Fallbacks are returned as given, unchecked. Float,
 * Vec2 and Colour share AsFloat for the range check.
 */
#include "platform/base/json_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/load_error.h"

namespace sky {

namespace {

constexpr const char* kTooLarge = "a number is too large (beyond 3.4e38)";

// A JSON number as a float, or nothing when the float cannot hold it (1e300 would become
// infinity and poison every sum it takes part in).
bool AsFloat(const nlohmann::json& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // Written as a negated test so that NaN, which fails every comparison, is refused too.
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

// Only a reference to `part` is kept, so the JSON value must outlive the reader.
JsonReader::JsonReader(const nlohmann::json& part, std::string where)
    : part_(part), where_(std::move(where)) {
  if (!part_.is_object()) throw LoadError(where_ + ": expected an object");
}

void JsonReader::OnlyKeys(std::initializer_list<const char*> known) const {
  for (const auto& [key, value] : part_.items()) {
    const bool ok = std::any_of(known.begin(), known.end(),
                                [&](const char* k) { return key == k; });
    if (!ok) throw LoadError(where_ + "." + key + ": unknown field");
  }
}

void JsonReader::OnlyKeys(const std::vector<std::string>& known) const {
  for (const auto& [key, value] : part_.items())
    if (std::find(known.begin(), known.end(), key) == known.end())
      throw LoadError(where_ + "." + key + ": unknown field");
}

bool JsonReader::Has(const char* key) const { return Get(key) != nullptr; }

// An explicit null counts as absent: "size": null gives the fallback, just as leaving the field
// out does.
const nlohmann::json* JsonReader::Get(const char* key) const {
  auto it = part_.find(key);
  return it == part_.end() || it->is_null() ? nullptr : &*it;
}

// Never returns, so the getters can use a value right after their checks without another branch.
void JsonReader::Fail(const char* key, const std::string& what) const {
  throw LoadError(where_ + "." + key + ": " + what);
}

float JsonReader::Float(const char* key, float fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  if (!v->is_number()) Fail(key, "expected a number");
  float out = 0.0f;
  if (!AsFloat(*v, out)) Fail(key, kTooLarge);
  return out;
}

int JsonReader::Int(const char* key, int fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  // The library stores unsigned and signed integers apart, and each is compared in its own type.
  // Read as int64_t, 18446744073709551615 would turn into -1 and pass. A number written as 3.0 is
  // a float to the library and is refused.
  const bool fits = v->is_number_unsigned()
                        ? v->get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()}
                        : v->is_number_integer() && v->get<int64_t>() >= std::numeric_limits<int>::min() &&
                              v->get<int64_t>() <= std::numeric_limits<int>::max();
  if (!fits) Fail(key, "expected a whole number from -2147483648 to 2147483647");
  return v->get<int>();
}

bool JsonReader::Bool(const char* key, bool fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  // Numbers are not converted: 0 and 1 are refused here.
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
  // The kind and size are tested first, since the indexing that follows relies on both elements
  // being there.
  if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
    Fail(key, "expected [x, y]");
  Vector2 out;
  if (!AsFloat((*v)[0], out.x) || !AsFloat((*v)[1], out.y)) Fail(key, kTooLarge);
  return out;
}

Color JsonReader::Colour(const char* key, Color fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  // Alpha starts at 1, so [1, 0.5, 0] gives an opaque colour.
  Color c{0, 0, 0, 1.0f};
  // The order matters: the short-circuit keeps elements from being indexed before the size is
  // known. A channel too large for a float also ends in this one message.
  const bool ok = v->is_array() && (v->size() == 3 || v->size() == 4) && AsFloat((*v)[0], c.r) &&
                  AsFloat((*v)[1], c.g) && AsFloat((*v)[2], c.b) &&
                  (v->size() == 3 || AsFloat((*v)[3], c.a));
  if (!ok) Fail(key, "expected [r, g, b] or [r, g, b, a] with channels 0..1");
  return c;
}

int JsonReader::Choice(const char* key, std::initializer_list<const char*> choices,
                       int fallback) const {
  const auto* v = Get(key);
  if (!v) return fallback;
  std::string list;
  int index = 0;
  // The loop builds the error's list while it searches, so the list is complete exactly when
  // nothing matched. For the choices "left" and "right", the value "right" returns 1 and "up"
  // fails with "left, right". A value that is not a string matches nothing.
  for (const char* c : choices) {
    if (v->is_string() && v->get<std::string>() == c) return index;
    list += (index++ ? ", " : "") + std::string(c);
  }
  Fail(key, "expected one of " + list);
}

std::vector<std::string> JsonReader::Strings(const char* key) const {
  const auto* v = Get(key);
  if (!v) return {};
  if (v->is_string()) return {v->get<std::string>()};
  if (!v->is_array()) Fail(key, "expected a list of strings");
  std::vector<std::string> out;
  for (const auto& s : *v) {
    // One bad element rejects the whole field; it is not skipped.
    if (!s.is_string()) Fail(key, "expected a list of strings");
    out.push_back(s.get<std::string>());
  }
  return out;
}

}  // namespace sky
