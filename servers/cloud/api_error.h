#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/cloud_api.h"

namespace sky::cloud {

// A refused request: the HTTP status and the body {"code", "error"} the client gets.
struct ApiError {
  int status = 400;
  int code = 0;
  std::string error;

  nlohmann::json Body() const { return {{"code", code}, {"error", error}}; }
};

// The codes of the error bodies, as the clients read them.
namespace codes = cloud_api::codes;

}  // namespace sky::cloud
