#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky::cloud {

// The house ads the server hands out: its ad units (identifier -> "rewarded" or
// "interstitial") and the creatives, each for the kinds it lists. Checked at load: identifiers
// are plain, texts clean and short, addresses plain http(s), lengths 1..60 seconds.
struct AdCatalog {
  struct Creative {
    std::vector<std::string> kinds;
    nlohmann::json shown;  // title, picture, text, address, seconds: what a client gets
  };
  std::map<std::string, std::string> units;
  std::vector<Creative> creatives;

  // Throws std::runtime_error naming what is wrong.
  static AdCatalog Parse(const nlohmann::json& j);
  static AdCatalog Load(const std::filesystem::path& file);
};

}  // namespace sky::cloud
