#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "servers/cloud/cloud_server.h"
#include "servers/cloud/connection_counts.h"

namespace sky::cloud {

// What every connection of one server shares.
struct SessionHost {
  SessionHost(CloudService& service_, CloudServer::LogLine log_, ServerLimits limits_)
      : service(service_), log(std::move(log_)), limits(limits_), reads(static_cast<size_t>(limits_.workers)),
        writes(static_cast<size_t>(limits_.workers)), counts(limits_.perAddress) {}

  CloudService& service;
  CloudServer::LogLine log;
  const ServerLimits limits;
  // Reads and writes have workers of their own: saves wait on each other for the database's
  // write lock and its sync to disk, and must not leave reads nothing to run on. As many of
  // each: saves that wait together share one commit on SQLite, so more waiting means fewer syncs.
  boost::asio::thread_pool reads;
  boost::asio::thread_pool writes;
  std::atomic<int> waiting{0};  // requests handed to the pool and not yet answered
  ConnectionCounts counts;
};

// One client connection on its event loop: waits for a request (the idle limit), reads its
// headers and body (one deadline for both), answers it from memory or hands it to a worker,
// which sends the answer, then waits for the next one on the same connection.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, SessionHost& host);
  ~HttpSession();
  void Start();

 private:
  using Clock = std::chrono::steady_clock;
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  void ReadProxyLine();
  void Admit(std::string address);
  void WaitForRequest();
  void ReadRequest();
  void OnHeader(boost::beast::error_code ec);
  void OnRequest(boost::beast::error_code ec);
  void Serve(Request request);
  using Response = boost::beast::http::response<boost::beast::http::string_body>;
  static Response Answer(int status, std::string body, bool keepAlive, const std::string& contentType);
  // Writes the answer; the connection closes after it unless it is to be kept alive.
  void Write(int status, std::string body, bool keepAlive, const std::string& contentType = "application/json");
  // The same from a worker's thread: the answer goes out from there, and the loop is woken only
  // to go on (to write what the socket did not take at once, if anything). Handing the answer to
  // the loop to send would put a thread's wake-up between the work and the client.
  void SendFromWorker(int status, std::string body, bool keepAlive, const std::string& contentType);
  // After an answer: the next request, or the end of the connection.
  void Next(bool keepAlive);
  // After refusing a request it did not read, the connection lets the client's bytes drain for
  // a moment before closing, so the answer is not lost to a reset.
  void Linger();
  void Drain();
  void LogLine(const std::string& method, const std::string& path, int status, Clock::time_point start,
               const std::string& failure);

  SessionHost& host_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  Response response_;
  std::string unsent_;  // what a worker's send left for the loop
  std::string proxyLine_;
  std::string address_;
  bool counted_ = false;
};

}  // namespace sky::cloud
