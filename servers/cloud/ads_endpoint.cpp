/*
 * Hands out house ads in rotation, one creative per request, from a catalog that can be replaced
 * between requests. Serve refuses in a fixed order: method, key, unknown unit, no fitting
 * creative. One mutex guards both the catalog and the turns, since a turn only has meaning for the
 * catalog it was counted on.
 */
#include "servers/cloud/ads_endpoint.h"

#include <algorithm>

#include "servers/cloud/api_error.h"

namespace sky::cloud {

namespace {

std::pair<int, nlohmann::json> Fail(int status, int code, const std::string& message) {
  return {status, ApiError{status, code, message}.Body()};
}

// Takes as long whatever the key given, so the key cannot be guessed a byte at a time.
bool SameKey(const std::string& given, const std::string& expected) {
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ (expected.empty() ? 0 : expected[i % expected.size()]));
  // An empty expected key refuses every request, even one that sends an empty key.
  return diff == 0 && !expected.empty();
}

}  // namespace

void AdsEndpoint::SetCatalog(AdCatalog catalog) {
  std::lock_guard<std::mutex> lock(mutex_);
  catalog_ = std::move(catalog);
  next_.clear();
}

std::pair<int, nlohmann::json> AdsEndpoint::Serve(const RawRequest& raw, const std::string& applicationKey) {
  if (raw.method != "GET") return Fail(405, codes::kMethodNotAllowed, "ads are only read");
  if (!raw.applicationKey || !SameKey(*raw.applicationKey, applicationKey))
    return Fail(401, codes::kBadApplicationKey, "missing or wrong application key");
  // Relies on Routes having accepted the path: the prefix is cut by its length, without another
  // look.
  const std::string unit = raw.path.substr(cloud_api::kAdsPrefix.size());
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = catalog_.units.find(unit);
  if (found == catalog_.units.end()) return Fail(404, codes::kUnknownAdUnit, "no such ad unit");
  const std::string& kind = found->second;
  // These pointers lead into catalog_, so they hold only while the lock does.
  std::vector<const AdCatalog::Creative*> fitting;
  for (const AdCatalog::Creative& c : catalog_.creatives)
    if (std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end()) fitting.push_back(&c);
  if (fitting.empty()) return Fail(404, codes::kNoFill, "no ad to show");
  size_t& turn = next_[unit];
  // With three fitting creatives, turns 0, 1, 2, 3 pick 0, 1, 2, 0.
  const AdCatalog::Creative& chosen = *fitting[turn % fitting.size()];
  ++turn;
  return {200, {{"kind", kind}, {"creative", chosen.shown}}};
}

}  // namespace sky::cloud
