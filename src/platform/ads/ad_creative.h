#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sky {

// One house ad as the data store serves it: a title, a picture (a frame of the game's pixel
// art, "sheet:frame"), a line of text, the address a tap opens and how long it runs.
struct AdCreative {
  static constexpr int kMinSeconds = 1;
  static constexpr int kMaxSeconds = 60;

  std::string title;
  std::string picture;
  std::string text;
  std::string address;
  int seconds = 5;

  // None for anything that is not a whole creative; an address that is not a plain http(s)
  // one is dropped (the ad then opens nothing), a length out of range is clamped.
  static std::optional<AdCreative> FromJson(const nlohmann::json& j);
  static bool IsWebAddress(const std::string& address);
};

}  // namespace sky
