#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "servers/cloud/ads_endpoint.h"
#include "servers/cloud/boards_page.h"
#include "servers/cloud/cloud_config.h"
#include "servers/common/metrics.h"
#include "platform/base/random.h"
#include "servers/cloud/page_cache.h"
#include "servers/cloud/rate_limiter.h"
#include "servers/cloud/replay_pool.h"
#include "servers/cloud/request_decoder.h"
#include "servers/cloud/sql_store.h"

namespace sky::cloud {

struct Reply {
  Reply(int status_, nlohmann::json body_, std::string text_ = {}, std::string contentType_ = "application/json")
      : status(status_), body(std::move(body_)), text(std::move(text_)), contentType(std::move(contentType_)) {}

  int status = 200;
  nlohmann::json body;
  std::string text;  // the body already written out (query results), else empty
  std::string contentType;

  std::string Text() const { return text.empty() ? body.dump() : text; }
  // The body written out, taken from the reply (a page is not copied again).
  std::string TakeText() { return text.empty() ? body.dump() : std::move(text); }
};

// The data store's operations behind any transport: decodes a request, limits the rate of its
// caller, checks the installation's token and ownership, and answers. Never throws; a database
// failure is a 500 whose details go to the server's log only; a database that cannot be reached or
// written just now is a 503.
class CloudService {
 public:
  CloudService(CloudConfig config, std::unique_ptr<SqlStore> store);

  // Headless runs that must repeat byte for byte: object identifiers come from a generator
  // seeded here instead of the system's random source (tokens stay random; nobody shows them).
  void SeedIdentifiers(uint64_t seed);

  // `caller` is the address the request came from. `counted`: HandleInMemory has counted the
  // request against the rate limits already.
  Reply Handle(const RawRequest& raw, const std::string& caller, bool counted = false);
  // The answer when memory alone gives it (a health check, a page kept in memory, a refusal by
  // the rate limit), for the event loop's thread; none when the request needs the
  // database, and `counted` then says whether its rate was counted here (Handle must not
  // count it again).
  std::optional<Reply> HandleInMemory(const RawRequest& raw, const std::string& caller, bool& counted);
  // The figures served on /metrics: requests and answers by route and status, their times,
  // database errors, the runs waiting to be verified and the verdicts.
  ops::Metrics& Figures() { return metrics_; }
  // Empty while the database answers and the verification queue has room; else why not.
  std::string NotReady();
  const CloudConfig& Config() const { return config_; }
  // The house ads served beside the classes (none until set).
  void SetAds(AdCatalog catalog) { ads_.SetCatalog(std::move(catalog)); }
  // Plays posted runs again (the game's code, which this library does not link); until one is
  // set, verified classes rank no new score. Set before serving.
  void SetJudge(ReplayJudge* judge);
  // Lines about verification (a score not ranked and why), from any thread.
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // The last internal failure, for the log (never holds a token).
  std::string TakeFailure();

  // Text from outside (a path, a reason quoting it) for one log line: no request can start a
  // line of its own.
  static std::string OneLine(const std::string& text);
  // ISO 8601 UTC with milliseconds.
  static std::string TimeText(int64_t micros);

 private:
  Reply Serve(const ApiRequest& req, bool counted);
  Reply Register();
  Reply Create(const ApiRequest& req, int64_t owner);
  Reply Update(const ApiRequest& req, int64_t owner);
  Reply Query(const ApiRequest& req);
  Reply Rank(const ApiRequest& req);
  // A query's page from memory (none when the database is needed).
  std::optional<Reply> ServeInMemory(const ApiRequest& req);
  Reply PostReplay(const ApiRequest& req, int64_t owner);
  Reply IssueTicket(const ApiRequest& req, int64_t owner);
  // A save and its run in one request: the installation's record (made when it has none) and
  // the replay that shows its new best.
  Reply PostRun(const ApiRequest& req, int64_t owner);
  // Checks a posted run against what the server dealt and what a real run can cost, and
  // queues it for a worker; `objectId` is the owner's record.
  Reply QueueRun(const ApiRequest& req, int64_t owner, const std::string& objectId, bool checkPosted,
                 nlohmann::json extra);
  Reply ReplayStatus(const ApiRequest& req);
  // The public boards: a page of rows (around a record when asked), as JSON or as the page.
  Reply PublicBoard(const ApiRequest& req, bool page);
  // Takes a verified field out of a save (it changes only by a verified replay); the score
  // posted with it, when there was one to show.
  std::optional<int64_t> HoldBackVerified(ApiRequest& req);
  void Posted(const ClassSpec& cls, const std::string& objectId, int64_t posted);
  void Verdict(const SqlStore::Job& job, const ReplayVerdict& verdict);
  void Log(const std::string& line);

  // Scores posted by a save whose replay has not come yet. What happens to a replay once it
  // has come is kept in the database with the run.
  std::function<void(const std::string&)> log_;
  std::mutex verificationMutex_;
  std::unordered_map<std::string, int64_t> posted_;
  std::string NewObjectId();

  CloudConfig config_;
  std::unique_ptr<SqlStore> store_;
  RateLimiter limiter_;
  PageCache pages_{std::chrono::seconds(1)};
  std::mutex idMutex_;
  std::optional<sky::Random> seededIds_;
  AdsEndpoint ads_;
  std::mutex failureMutex_;
  std::string failure_;
  // Token hash -> installation. Installations are never removed, so an entry never goes
  // stale; the map is emptied when it grows past its bound.
  std::optional<int64_t> Installation(const std::string& tokenHash);
  std::mutex installationsMutex_;
  std::unordered_map<std::string, int64_t> installations_;
  ops::Metrics metrics_;
  Reply Routed(const RawRequest& raw, const std::string& caller, std::string& route, bool counted);
  void Count(const std::string& route, int status, std::chrono::steady_clock::time_point start);
  std::unique_ptr<ReplayPool> pool_;  // last: its workers use everything above
};

}  // namespace sky::cloud
