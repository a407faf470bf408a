#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/prefs/prefs_value.h"

namespace sky {

struct PrefsEntry {
  PrefsValue value;
  std::string sig;
};

// Signs the store file's entries and the list of them with the installation's key, writes the
// file's text and checks a file read back.
class PrefsSigner {
 public:
  using Key = std::array<uint8_t, 32>;

  // What a store file turned out to hold.
  struct Verdict {
    std::map<std::string, PrefsEntry> trusted;
    std::vector<std::string> problems;  // empty when the whole file verified
  };

  // A new key from the system's random source; false when there is none.
  static bool NewKey(Key& key);

  void SetKey(const Key& key) { key_ = key; }
  std::string EntrySig(const std::string& key, const PrefsValue& v) const;
  std::string Serialize(const std::map<std::string, PrefsEntry>& entries) const;
  Verdict Verify(const std::string& bytes) const;

 private:
  std::string StoreSig(const std::vector<std::pair<std::string, std::string>>& keySigs) const;
  std::optional<PrefsEntry> VerifyEntry(const std::string& key, const nlohmann::json& e) const;

  Key key_{};
};

}  // namespace sky
