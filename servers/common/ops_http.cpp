/*
 * Answers three GET routes from an embedded HTTP server on a background thread. Start registers
 * the routes and binds on the caller's thread, so a port that cannot be had throws there; only
 * then does the new thread begin to serve.
 */
#include "servers/common/ops_http.h"

#include <stdexcept>

#include <httplib.h>

namespace sky::ops {

OpsHttp::OpsHttp(Handlers handlers) : handlers_(std::move(handlers)) {}

OpsHttp::~OpsHttp() { Stop(); }

int OpsHttp::Start(const std::string& host, int port) {
  server_ = std::make_unique<httplib::Server>();
  server_->set_keep_alive_max_count(10);
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
  server_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(handlers_.metrics ? handlers_.metrics() : "", "text/plain; version=0.0.4; charset=utf-8");
  });
  server_->Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok\n", "text/plain");
  });
  server_->Get("/readyz", [this](const httplib::Request&, httplib::Response& res) {
    // With no callback set, the reason is empty and the answer is 200.
    const std::string why = handlers_.notReady ? handlers_.notReady() : "";
    res.status = why.empty() ? 200 : 503;
    res.set_content(why.empty() ? "ready\n" : why + "\n", "text/plain");
  });
  const int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + " for metrics");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return bound;
}

void OpsHttp::Stop() {
  // The order matters: stop() makes the serving loop return, join waits for that, and only then
  // may the server it runs on be freed. A second call finds nothing to do.
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace sky::ops
