#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace sky::cloud {

// A refused request: the HTTP status and the body {"code", "error"} the client gets.
struct ApiError {
  int status = 400;
  int code = 0;
  std::string error;

  nlohmann::json Body() const { return {{"code", code}, {"error", error}}; }
};

// The codes of the error bodies (docs/cloud.md lists them).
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
inline constexpr int kBadInstallationToken = 111;
inline constexpr int kNotOwner = 112;
inline constexpr int kTooManyRequests = 120;
inline constexpr int kBadReplay = 130;        // the replay cannot be read, or is not this class's run
inline constexpr int kOtherBuild = 131;       // the replay was made by another build than the server's
inline constexpr int kVerifierBusy = 132;     // every worker busy and the queue full
inline constexpr int kNoVerifiedScore = 133;  // the class ranks no verified score
inline constexpr int kNotDealt = 134;         // the run's ticket or start is not one this server dealt
inline constexpr int kTicketUsed = 135;       // the ticket has ranked a run already
inline constexpr int kInternal = 500;
}  // namespace codes

}  // namespace sky::cloud
