#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ads_endpoint.h"
#include "cloud_config.h"
#include "rate_limiter.h"
#include "request_decoder.h"
#include "sql_store.h"

namespace sky::cloud {

struct Reply {
  int status = 200;
  nlohmann::json body;
};

// The data store's operations behind any transport: decodes a request, limits the rate of its
// caller, checks the installation's token and ownership, and answers. Never throws; a database
// failure is a 500 whose details go to the server's log only.
class CloudService {
 public:
  CloudService(CloudConfig config, std::unique_ptr<SqlStore> store);

  // `caller` is the address the request came from.
  Reply Handle(const RawRequest& raw, const std::string& caller);
  const CloudConfig& Config() const { return config_; }
  // The house ads served beside the classes (none until set).
  void SetAds(AdCatalog catalog) { ads_.SetCatalog(std::move(catalog)); }
  // The last internal failure, for the log (never holds a token).
  std::string TakeFailure();

  // ISO 8601 UTC with milliseconds.
  static std::string TimeText(int64_t micros);

 private:
  Reply Serve(const ApiRequest& req);
  Reply Register();
  Reply Create(const ApiRequest& req, int64_t owner);
  Reply Update(const ApiRequest& req, int64_t owner);
  Reply Query(const ApiRequest& req);
  Reply Rank(const ApiRequest& req);

  CloudConfig config_;
  std::unique_ptr<SqlStore> store_;
  RateLimiter limiter_;
  AdsEndpoint ads_;
  std::mutex failureMutex_;
  std::string failure_;
};

}  // namespace sky::cloud
