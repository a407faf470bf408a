#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "servers/cloud/cloud_service.h"

namespace sky::cloud {

// What one connection and one address may hold of the server.
struct ServerLimits {
  // A kept-alive connection with no request under way closes after this.
  std::chrono::milliseconds idle{5000};
  // A request's headers and body must have arrived this long after its first byte.
  std::chrono::milliseconds request{10000};
  // An answer must have been taken by the client within this.
  std::chrono::milliseconds write{10000};
  // Connections one address may hold at once (generous: players behind one NAT share an
  // address); the next ones are answered 429 and closed.
  int perAddress = 256;
  // Event loops, a thread each: reading requests and writing answers, accepting connections
  // and closing them at their deadlines. A connection stays on one loop.
  int loops = 4;
  // Threads that run the requests that read (and as many for those that write; each may hold a
  // database connection), and the requests that may wait for one before the next are answered
  // 503.
  int workers = 16;
  int queue = 4096;
  // Each connection starts with a PROXY protocol (v1) line naming the client's address, as a
  // load balancer in front sends it; the address is then the one the limits and the rate count.
  bool proxyProtocol = false;
};

// The data store's HTTP face: event loops read requests and write answers, answer on the spot
// what memory holds, and hand the rest to a bounded pool of workers that runs them through the
// service, so a slow or idle connection costs the server a socket, never a thread. Bodies over their limit are refused unread, and one log line per
// request says method, path, status and microseconds (never a header, so never a key or token).
class CloudServer {
 public:
  using LogLine = std::function<void(const std::string&)>;
  CloudServer(CloudService& service, LogLine log, ServerLimits limits = {});
  ~CloudServer();

  // Binds host:port (port 0: a free one) and returns the port; throws when it cannot.
  int Bind(const std::string& host, int port);
  // Serves until Stop(), on this thread (and the loop's others) or on threads of its own.
  void Run();
  void Start();
  // From any thread; serving ends and the requests under way finish.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
};

}  // namespace sky::cloud
