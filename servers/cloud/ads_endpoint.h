#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/cloud_api.h"
#include "servers/cloud/ad_catalog.h"
#include "servers/cloud/request_decoder.h"

namespace sky::cloud {

// GET /1/ads/UNIT with the application key: the unit's next creative, in turn, as
// {"kind", "creative"}; a unit the catalog does not know is 404 (130), one with no creative
// of its kind is 404 (131, nothing to show).
class AdsEndpoint {
 public:
  static bool Routes(const std::string& path) { return path.rfind(cloud_api::kAdsPrefix, 0) == 0; }

  void SetCatalog(AdCatalog catalog);
  // status and body
  std::pair<int, nlohmann::json> Serve(const RawRequest& raw, const std::string& applicationKey);

 private:

  std::mutex mutex_;
  AdCatalog catalog_;
  std::map<std::string, size_t> next_;  // unit -> the turn of its next creative
};

}  // namespace sky::cloud
