#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace sky {

// One stored value and the text forms the store file and its signatures use.
using PrefsValue = std::variant<int32_t, float, bool, std::string>;

class PrefsValueText {
 public:
  // "int", "float", "bool" or "string", as the file names the kinds.
  static const char* KindName(const PrefsValue& v);
  // The value as the file stores it: floats as their shortest exact decimal text.
  static nlohmann::json ToFile(const PrefsValue& v);
  // The value of an entry of the named kind, or nothing when it does not hold one.
  static std::optional<PrefsValue> FromFile(const std::string& kind, const nlohmann::json& value);
  // The form of a value that its signature covers.
  static std::string Canonical(const PrefsValue& v);
  // Bitwise for floats, so that -0 replaces 0 and a NaN is not rewritten on every set.
  static bool Same(const PrefsValue& a, const PrefsValue& b);
  // Plain JSON for the simulator's dump (floats as numbers).
  static nlohmann::json ToPlain(const PrefsValue& v);
};

}  // namespace sky
