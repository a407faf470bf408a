/*
 * Turns one JSON object into a whole creative or nothing, testing presence and type of each key
 * before reading it.
 */
#include "platform/ads/ad_creative.h"

#include <algorithm>
#include <regex>

namespace sky {

bool AdCreative::IsWebAddress(const std::string& address) {
  static const std::regex kWeb(R"(https?://[A-Za-z0-9.\-]+(:\d{1,5})?([/?#][\x21-\x7e]*)?)");
  return std::regex_match(address, kWeb);
}

std::optional<AdCreative> AdCreative::FromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  for (const char* key : {"title", "picture", "text", "address"})
    if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  if (!j.contains("seconds") || !j["seconds"].is_number_integer()) return std::nullopt;
  AdCreative c;
  c.title = j["title"].get<std::string>();
  c.picture = j["picture"].get<std::string>();
  c.text = j["text"].get<std::string>();
  c.address = j["address"].get<std::string>();
  if (!IsWebAddress(c.address)) c.address.clear();
  // Clamped as 64-bit before narrowing: 5000000000 becomes 60 instead of wrapping.
  c.seconds = static_cast<int>(std::clamp<int64_t>(j["seconds"].get<int64_t>(), kMinSeconds, kMaxSeconds));
  return c;
}

}  // namespace sky
