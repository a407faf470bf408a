/*
 * Turns the ad catalog's JSON into units and creatives, refusing the whole document at the first
 * entry that breaks a rule. Load passes Parse to LoadJsonFile; Parse checks the outer shape, then
 * the units, then hands each creative to ParseCreative. The `where` text passed down tells an
 * error's place, such as creatives[2].title. What a client gets is put together here as finished
 * JSON, so nothing has to be assembled when an ad is served.
 */
#include "servers/cloud/ad_catalog.h"

#include <regex>
#include <stdexcept>

#include "servers/cloud/json_file.h"
#include "platform/ads/ad_creative.h"
#include "servers/cloud/request_decoder.h"

namespace sky::cloud {

namespace {

constexpr int kMaxSeconds = 60;

// The contains test has to come first, because operator[] on a const json needs the key to exist.
// The limit is held against the count that IsCleanText leaves in `characters`, not against the
// size in bytes.
std::string CleanText(const nlohmann::json& j, const std::string& key, size_t maxLength, const std::string& where) {
  if (!j.contains(key) || !j[key].is_string()) throw std::runtime_error(where + ": needs a string \"" + key + "\"");
  const std::string text = j[key].get<std::string>();
  size_t characters = 0;
  if (!IsCleanText(text, characters) || characters > maxLength)
    throw std::runtime_error(where + "." + key + ": not clean text of at most " + std::to_string(maxLength) +
                             " characters");
  return text;
}

AdCatalog::Creative ParseCreative(const nlohmann::json& j, const std::string& where, const std::string& kindList) {
  static const std::regex kPicture("[a-z0-9_]{1,40}:[A-Za-z0-9_]{1,40}");
  if (!j.is_object()) throw std::runtime_error(where + ": expected an object");
  AdCatalog::Creative c;
  // 81 is the longest text kPicture can match: 40 for the sheet, the colon, and 40 for the frame.
  const std::string picture = CleanText(j, "picture", 81, where);
  if (!std::regex_match(picture, kPicture)) throw std::runtime_error(where + ".picture: expected sheet:frame");
  const std::string address = CleanText(j, "address", 300, where);
  if (!AdCreative::IsWebAddress(address)) throw std::runtime_error(where + ".address: not a plain http(s) address");
  // The type is tested before the value is read, so 30.0 or "30" is refused rather than converted.
  if (!j.contains("seconds") || !j["seconds"].is_number_integer() || j["seconds"].get<int64_t>() < 1 ||
      j["seconds"].get<int64_t>() > kMaxSeconds)
    throw std::runtime_error(where + ".seconds: a whole number from 1 to " + std::to_string(kMaxSeconds));
  c.shown = {{"title", CleanText(j, "title", 24, where)},
             {"picture", picture},
             {"text", CleanText(j, "text", 60, where)},
             {"address", address},
             {"seconds", j["seconds"].get<int64_t>()}};
  // An empty list is refused because a creative without a kind could fit no unit.
  if (!j.contains("kinds") || !j["kinds"].is_array() || j["kinds"].empty())
    throw std::runtime_error(where + ".kinds: a list of " + kindList);
  for (const auto& k : j["kinds"]) {
    if (!k.is_string() || (k != "rewarded" && k != "interstitial"))
      throw std::runtime_error(where + ".kinds: each one of " + kindList);
    c.kinds.push_back(k.get<std::string>());
  }
  return c;
}

}  // namespace

AdCatalog AdCatalog::Parse(const nlohmann::json& j) {
  static const std::regex kUnitId("[A-Za-z0-9_\\-]{1,64}");
  const std::string kindList = "\"rewarded\", \"interstitial\"";
  if (!j.is_object() || !j.contains("units") || !j["units"].is_object() || !j.contains("creatives") ||
      !j["creatives"].is_array())
    throw std::runtime_error("expected an object with \"units\" and \"creatives\"");
  AdCatalog catalog;
  for (const auto& [id, kind] : j["units"].items()) {
    if (!std::regex_match(id, kUnitId)) throw std::runtime_error("ad unit '" + id + "' is not a plain identifier");
    if (!kind.is_string() || (kind != "rewarded" && kind != "interstitial"))
      throw std::runtime_error("ad unit " + id + ": its kind is one of " + kindList);
    catalog.units[id] = kind.get<std::string>();
  }
  // A catalog without creatives is still valid; its units then have nothing to show.
  for (size_t i = 0; i < j["creatives"].size(); ++i)
    catalog.creatives.push_back(ParseCreative(j["creatives"][i], "creatives[" + std::to_string(i) + "]", kindList));
  return catalog;
}

AdCatalog AdCatalog::Load(const std::filesystem::path& file) { return LoadJsonFile(file, &AdCatalog::Parse); }

}  // namespace sky::cloud
