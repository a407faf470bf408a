/*
 * Converts preference values between the typed variant, the JSON kept in the store file and the
 * text that signatures cover. ToFile and FromFile are a pair, and Canonical must give the same
 * text before and after that round trip, or a stored entry would fail its check.
 */
#include "platform/prefs/prefs_value.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace sky {

using nlohmann::json;

namespace {

// In the order of PrefsValue's alternatives, since index() picks the name; Canonical's cases
// follow the same order.
constexpr const char* kKindNames[] = {"int", "float", "bool", "string"};

// Shortest decimal that reads back to the same float ("0.1", "-0", "inf", "nan").
std::string FloatText(float v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// The whole text must be one number: "1.5x" stops before the x and is refused, as is an empty
// string.
std::optional<float> ParseFloat(const std::string& s) {
  float v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<int32_t> ParseInt(const json& v) {
  // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
  // range-checked in its own type before narrowing: 2147483648 is refused, -2147483648 accepted.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(u);
  }
  if (!v.is_number_integer()) return std::nullopt;
  const auto i = v.get<int64_t>();
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(i);
}

}  // namespace

const char* PrefsValueText::KindName(const PrefsValue& v) { return kKindNames[v.index()]; }

json PrefsValueText::ToFile(const PrefsValue& v) {
  // Text, because JSON numbers can't express inf or nan.
  if (const float* f = std::get_if<float>(&v)) return FloatText(*f);
  return std::visit([](const auto& x) { return json(x); }, v);
}

// Nothing is converted between types: kind "int" with 5.0 or "5" gives nothing.
std::optional<PrefsValue> PrefsValueText::FromFile(const std::string& kind, const json& value) {
  if (kind == kKindNames[0]) {
    if (auto i = ParseInt(value)) return *i;
  } else if (kind == kKindNames[1]) {
    if (value.is_string()) {
      if (auto f = ParseFloat(value.get_ref<const std::string&>())) return *f;
    }
  } else if (kind == kKindNames[2]) {
    if (value.is_boolean()) return value.get<bool>();
  } else if (kind == kKindNames[3]) {
    if (value.is_string()) return value.get<std::string>();
  }
  return std::nullopt;
}

std::string PrefsValueText::Canonical(const PrefsValue& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<0>(v));
    case 1: return FloatText(std::get<1>(v));
    case 2: return std::get<2>(v) ? "true" : "false";
    default: return std::get<3>(v);
  }
}

bool PrefsValueText::Same(const PrefsValue& a, const PrefsValue& b) {
  if (a.index() != b.index()) return false;
  if (a.index() != 1) return a == b;
  const float fa = std::get<1>(a), fb = std::get<1>(b);
  return std::memcmp(&fa, &fb, sizeof fa) == 0;
}

json PrefsValueText::ToPlain(const PrefsValue& v) {
  // A double holds every float exactly, so the dump reads back to the same float.
  if (const float* f = std::get_if<float>(&v)) return static_cast<double>(*f);
  return std::visit([](const auto& x) { return json(x); }, v);
}

}  // namespace sky
