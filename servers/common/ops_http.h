#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace sky::ops {

// A small HTTP port of a server's own for its operators: GET /metrics (Prometheus's text
// format), /healthz (the process answers) and /readyz (it can serve: 200, else 503 with the
// reason). It runs on a thread of its own; the callbacks are called there.
class OpsHttp {
 public:
  struct Handlers {
    std::function<std::string()> metrics;
    // Empty when ready; otherwise why not.
    std::function<std::string()> notReady;
  };

  explicit OpsHttp(Handlers handlers);
  ~OpsHttp();
  OpsHttp(const OpsHttp&) = delete;
  OpsHttp& operator=(const OpsHttp&) = delete;

  // Binds `host`:`port` (0: a free one) and serves; returns the port, or throws
  // std::runtime_error.
  int Start(const std::string& host, int port);
  void Stop();

 private:
  Handlers handlers_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

}  // namespace sky::ops
