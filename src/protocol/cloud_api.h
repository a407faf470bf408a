#pragma once
#include <string>
#include <string_view>

// What the data store's clients (the game's DataStore and house ads, the in-process transport)
// and its server (skyhop-cloud) both speak over HTTP: the routes, the header names and the
// codes of the error bodies {"code", "error"}. docs/cloud.md describes each route.
namespace sky::cloud_api {

// Headers: the application key on every call but /healthz, the installation token on every
// call that reads or writes records.
inline constexpr const char* kApplicationKeyHeader = "X-Skyhop-Application-Key";
inline constexpr const char* kInstallationTokenHeader = "X-Skyhop-Installation-Token";

// Routes:
//   GET  /healthz
//   POST /1/installations                              a new installation's token
//   POST /1/classes/{Class}  GET /1/classes/{Class}?order=-{field}[&limit][&skip]
//   PUT  /1/classes/{Class}/{objectId}
//   GET  /1/classes/{Class}/{objectId}/rank?by={field}
//   PUT|GET /1/classes/{Class}/{objectId}/replay
//   POST /1/classes/{Class}/tickets  POST /1/classes/{Class}/runs
//   GET  /1/ads/{unit}
//   GET  /boards/{Class} (a page)  GET /1/boards/{Class}      public, without a key
inline constexpr std::string_view kHealthPath = "/healthz";
// For operators: ready to serve (the database answers, the verification queue has room), and
// the figures in Prometheus's text format.
inline constexpr std::string_view kReadyPath = "/readyz";
inline constexpr std::string_view kMetricsPath = "/metrics";
inline constexpr std::string_view kApiVersion = "1";
inline constexpr std::string_view kInstallations = "installations";
inline constexpr std::string_view kClasses = "classes";
inline constexpr std::string_view kRank = "rank";
inline constexpr std::string_view kReplay = "replay";
inline constexpr std::string_view kTickets = "tickets";
inline constexpr std::string_view kRuns = "runs";
inline constexpr std::string_view kBoards = "boards";
inline constexpr std::string_view kAdsPrefix = "/1/ads/";

// Paths as a client writes them; the parts must already be safe in a path.
inline std::string InstallationsPath() { return "/1/installations"; }
inline std::string ClassPath(const std::string& cls) { return "/1/classes/" + cls; }
inline std::string ObjectPath(const std::string& cls, const std::string& objectId) {
  return ClassPath(cls) + "/" + objectId;
}
inline std::string RankPath(const std::string& cls, const std::string& objectId) {
  return ObjectPath(cls, objectId) + "/rank";
}
inline std::string ReplayPath(const std::string& cls, const std::string& objectId) {
  return ObjectPath(cls, objectId) + "/replay";
}
inline std::string TicketsPath(const std::string& cls) { return ClassPath(cls) + "/tickets"; }
inline std::string RunsPath(const std::string& cls) { return ClassPath(cls) + "/runs"; }
inline std::string AdPath(const std::string& unit) { return std::string(kAdsPrefix) + unit; }

// The codes of the error bodies.
namespace codes {
inline constexpr int kMalformedJson = 100;
inline constexpr int kBodyTooLarge = 101;
inline constexpr int kUnknownClass = 102;
inline constexpr int kUnknownField = 103;
inline constexpr int kInvalidValue = 104;
inline constexpr int kBadParameter = 105;
inline constexpr int kObjectNotFound = 106;
inline constexpr int kNoRoute = 107;
inline constexpr int kMethodNotAllowed = 108;
inline constexpr int kBadApplicationKey = 110;
inline constexpr int kBadInstallationToken = 111;  // also a token the store no longer knows
inline constexpr int kNotOwner = 112;
inline constexpr int kTooManyRequests = 120;
inline constexpr int kBadReplay = 130;        // the replay cannot be read, or is not this class's run
inline constexpr int kOtherBuild = 131;       // the replay was made by another build than the server's
inline constexpr int kVerifierBusy = 132;     // every worker busy and the queue full
inline constexpr int kNoVerifiedScore = 133;  // the class ranks no verified score
inline constexpr int kNotDealt = 134;         // the run's ticket or start is not one this server dealt
inline constexpr int kTicketUsed = 135;       // the ticket has ranked a run already
inline constexpr int kStoreUnavailable = 140;  // the database cannot be reached or written just now
inline constexpr int kServerBusy = 141;        // every worker busy and the requests waiting at their bound
inline constexpr int kInternal = 500;
// The ads route's own answers (404).
inline constexpr int kUnknownAdUnit = 130;
inline constexpr int kNoFill = 131;  // no creative of the unit's kind
}  // namespace codes

}  // namespace sky::cloud_api
