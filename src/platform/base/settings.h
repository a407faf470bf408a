#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace sky {

// What is not code: the store page address, ad unit identifiers, the data store's address and
// credentials, the room service's address and version. Read from one JSON file of string
// values (settings.json at the project root by default, or $SKYHOP_SETTINGS); a section (an
// object of string values) gives keys "section.key". A missing key takes its documented default
// for a local machine. Values are never logged.
class Settings {
 public:
  Settings();  // the defaults only
  // The defaults overlaid with the file's values. A missing file keeps the defaults; a broken
  // one throws LoadError naming the file and the key.
  static Settings Load(const std::filesystem::path& file);
  static std::filesystem::path DefaultFile(const std::filesystem::path& projectDir);

  // The value of `key`; throws std::out_of_range for a key that has no default either.
  const std::string& Get(const std::string& key) const;
  // The value of `key`, or nullptr when neither the file nor the defaults have it.
  const std::string* Find(const std::string& key) const;
  // The value of `key`, or `fallback` when there is none.
  std::string GetOr(const std::string& key, const std::string& fallback = {}) const {
    const std::string* v = Find(key);
    return v ? *v : fallback;
  }
  void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }

  static constexpr const char* kStoreUrl = "storeUrl";
  static constexpr const char* kCloudAddress = "cloud.address";
  static constexpr const char* kCloudApplicationKey = "cloud.applicationKey";

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace sky
