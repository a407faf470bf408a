#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "servers/cloud/cloud_service.h"

namespace httplib {
class Server;
}

namespace sky::cloud {

// The data store's HTTP face: every request goes to the service, bodies over 16 KiB are
// refused unread, and one log line per request says method, path, status and microseconds
// (never a header, so never a key or token).
class CloudServer {
 public:
  using LogLine = std::function<void(const std::string&)>;
  CloudServer(CloudService& service, LogLine log);
  ~CloudServer();

  // Binds host:port (port 0: a free one) and returns the port; throws when it cannot.
  int Bind(const std::string& host, int port);
  // Serves until Stop(), on this thread or on one of its own.
  void Run();
  void Start();
  void Stop();

 private:
  void Route();

  CloudService& service_;
  LogLine log_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
};

}  // namespace sky::cloud
