#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "servers/cloud/ad_catalog.h"
#include "servers/cloud/request_decoder.h"

namespace sky::cloud {

// GET /1/ads/UNIT with the application key: the unit's next creative, in turn, as
// {"kind", "creative"}; a unit the catalog does not know is 404 (130), one with no creative
// of its kind is 404 (131, nothing to show).
class AdsEndpoint {
 public:
  static constexpr int kUnknownAdUnit = 130;
  static constexpr int kNoFill = 131;

  static bool Routes(const std::string& path) { return path.rfind(kPrefix, 0) == 0; }

  void SetCatalog(AdCatalog catalog);
  // status and body
  std::pair<int, nlohmann::json> Serve(const RawRequest& raw, const std::string& applicationKey);

 private:
  static constexpr const char* kPrefix = "/1/ads/";

  std::mutex mutex_;
  AdCatalog catalog_;
  std::map<std::string, size_t> next_;  // unit -> the turn of its next creative
};

}  // namespace sky::cloud
