#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "servers/cloud/api_error.h"
#include "servers/cloud/cloud_config.h"

namespace sky::cloud {

// A request as it came off the wire, before anything in it is trusted.
struct RawRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;  // the query string, decoded
  std::optional<std::string> applicationKey;       // cloud_api::kApplicationKeyHeader
  std::optional<std::string> installationToken;    // cloud_api::kInstallationTokenHeader
  std::string body;
};

using FieldValue = std::variant<int64_t, std::string>;
using FieldValues = std::vector<std::pair<const FieldSpec*, FieldValue>>;

// A request the server can act on: its route, the class and fields checked against the
// configuration, the paging in range. The token is still to be looked up.
struct ApiRequest {
  enum class Kind { Health, Ready, Metrics, Register, Create, Update, Query, Rank, PostReplay, ReplayStatus, Ticket, Run, PublicBoard, PublicPage };
  Kind kind = Kind::Health;
  const ClassSpec* cls = nullptr;
  std::string objectId;
  FieldValues fields;                  // Create, Update
  const FieldSpec* order = nullptr;    // Query, Rank: an integer field, descending
  int limit = 0;
  int skip = 0;
  std::string around;                  // PublicBoard, PublicPage: a record whose neighbourhood is asked for
  std::string token;                   // all but Health and Register
  std::string body;                    // PostReplay, Run: the replay's bytes, still unread
  // Ticket: where the game's clock stands (a dealt start is ahead of it) and the mode's best.
  struct Clock {
    double time = 0.0;
    int64_t frame = 0;
    int64_t nextObjectId = 1;
    int64_t bestScore = 0;
  } clock;
};

inline constexpr size_t kMaxBodyBytes = 16 * 1024;
// The most rows the public boards show.
inline constexpr int kPublicRows = 100;

// Checks route, method, application key, presence of the token, JSON body and query
// parameters, in that order. Never throws: every fault is an ApiError.
std::variant<ApiRequest, ApiError> DecodeRequest(const RawRequest& raw, const CloudConfig& config);

// True for valid UTF-8 without control characters; `characters` gets its length.
bool IsCleanText(const std::string& text, size_t& characters);

}  // namespace sky::cloud
