/*
 * Holds settings as a flat map from key to string. Load starts from the constructor's defaults and
 * writes the file's values over them, so keys the file leaves out keep their defaults. Lookups
 * then see one map and cannot tell the two sources apart.
 */
#include "platform/base/settings.h"

#include <cstdlib>
#include <system_error>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/file_text.h"
#include "platform/base/load_error.h"

namespace sky {

// The cloud application key has no default, so Get throws for it until a file or Set supplies one.
Settings::Settings()
    : values_{
          {kStoreUrl, "https://skyhop.example/store"},
          {kCloudAddress, "http://127.0.0.1:8765"},
      } {}

std::filesystem::path Settings::DefaultFile(const std::filesystem::path& projectDir) {
  if (const char* file = std::getenv("SKYHOP_SETTINGS")) return file;
  return projectDir / "settings.json";
}

Settings Settings::Load(const std::filesystem::path& file) {
  Settings s;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return s;
  // The last argument turns off parse exceptions; broken text yields a discarded value, reported
  // below as a LoadError.
  const nlohmann::json j = nlohmann::json::parse(FileText::Read(file), nullptr, false);
  const std::string name = file.filename().string();
  if (j.is_discarded() || !j.is_object()) throw LoadError(name + ": expected a JSON object");
  for (const auto& [key, value] : j.items()) {
    if (key.rfind("_", 0) == 0) continue;  // "_comment" and the like
    if (value.is_object()) {
      // Sections go one level deep: {"cloud": {"address": "x"}} is stored as "cloud.address",
      // replacing the default, while an object inside a section fails the string check.
      for (const auto& [inner, text] : value.items()) {
        if (inner.rfind("_", 0) == 0) continue;
        if (!text.is_string()) throw LoadError(name + ": " + key + "." + inner + ": expected a string");
        s.values_[key + "." + inner] = text.get<std::string>();
      }
      continue;
    }
    if (!value.is_string()) throw LoadError(name + ": " + key + ": expected a string");
    s.values_[key] = value.get<std::string>();
  }
  return s;
}

const std::string& Settings::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw std::out_of_range("no setting '" + key + "'");
  return it->second;
}

// The pointer leads into the map, so it must not outlive this object, and a later Set of the same
// key changes the string it points to.
const std::string* Settings::Find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

}  // namespace sky
