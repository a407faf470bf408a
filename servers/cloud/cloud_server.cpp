#include "servers/cloud/cloud_server.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <httplib.h>

namespace sky::cloud {

namespace {

using Clock = std::chrono::steady_clock;

std::optional<std::string> Header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

void Write(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.Text(), reply.contentType);
}

}  // namespace

CloudServer::CloudServer(CloudService& service, LogLine log)
    : service_(service), log_(std::move(log)), http_(std::make_unique<httplib::Server>()) {
  Route();
}

CloudServer::~CloudServer() { Stop(); }

void CloudServer::Route() {
  // Replays may be larger than other bodies; the decoder holds every other route to 16 KiB.
  http_->set_payload_max_length(std::max(kMaxBodyBytes, service_.Config().replays.maxBytes));
  http_->set_read_timeout(5, 0);
  // Answers go out at once: a kept-alive connection would otherwise wait on the client's
  // delayed acknowledgement for each small answer.
  http_->set_tcp_nodelay(true);
  http_->set_write_timeout(5, 0);
  // A game keeps one connection for all its calls; closing it every few requests would make
  // each of them pay for a new connection and a new worker. An idle one still closes after
  // the keep-alive timeout, so it holds no worker for long.
  http_->set_keep_alive_max_count(100000);
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    const Clock::time_point start = Clock::now();
    RawRequest raw{req.method, req.path, {req.params.begin(), req.params.end()},
                   Header(req, cloud_api::kApplicationKeyHeader), Header(req, cloud_api::kInstallationTokenHeader),
                   req.body};
    Write(res, service_.Handle(raw, req.remote_addr));
    const std::string failure = service_.TakeFailure();
    if (log_) {
      const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      log_(req.method + " " + req.path + " " + std::to_string(res.status) + " " + std::to_string(micros) + "us" +
           (failure.empty() ? "" : " (" + failure + ")"));
    }
  };
  const char* everything = ".*";
  http_->Get(everything, handle);
  http_->Post(everything, handle);
  http_->Put(everything, handle);
  http_->Delete(everything, handle);
  http_->Patch(everything, handle);
  // What the library refuses before any handler runs (a body over the limit, a broken
  // request line) still answers in our error format.
  http_->set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;  // ours already
    ApiError e{res.status, res.status == 413 ? codes::kBodyTooLarge : codes::kNoRoute,
               res.status == 413 ? "the body is over its limit" : "the request could not be read"};
    res.set_content(e.Body().dump(), "application/json");
    if (log_) log_(req.method + " " + req.path + " " + std::to_string(res.status) + " 0us");
    return httplib::Server::HandlerResponse::Handled;
  }));
}

int CloudServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  return bound;
}

void CloudServer::Run() { http_->listen_after_bind(); }

void CloudServer::Start() {
  thread_ = std::thread([this] { Run(); });
}

void CloudServer::Stop() {
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace sky::cloud
