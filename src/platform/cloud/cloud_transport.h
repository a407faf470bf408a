#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sky {

// One request to the data store server, and what came back.
struct CloudCall {
  std::string method;  // GET, POST, PUT
  std::string target;  // path and query, e.g. /1/classes/TAScore?order=-Score
  std::string body;    // JSON, or empty
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "application/json";
};
struct CloudAnswer {
  int status = 0;  // 0: no answer (unreachable, timed out)
  std::string body;
};

// Carries calls to a data store and brings the answers back on the main thread, at the start
// of a frame. Every call gets exactly one answer, unless the transport is destroyed first.
class CloudTransport {
 public:
  using Done = std::function<void(CloudAnswer)>;
  virtual ~CloudTransport() = default;
  virtual void Send(CloudCall call, Done done) = 0;
};

// Runs work on the main thread at the start of the next frame (Engine::Post).
using MainThreadPoster = std::function<void(std::function<void()>)>;

}  // namespace sky
