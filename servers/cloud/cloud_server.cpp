#include "servers/cloud/cloud_server.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include "servers/cloud/http_session.h"

namespace sky::cloud {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The event loops, the listening socket and what the connections share. Each loop is one
// thread's alone, and a connection lives on one loop: its reads, writes and deadline run on that
// thread, in turn, and an answer a worker hands back wakes that thread and no other. (One loop
// run by many threads passes each completion on to another of them, a thread hop per read.)
class CloudServer::Impl {
 public:
  Impl(CloudService& service, LogLine log, ServerLimits limits) : host_(service, std::move(log), limits) {
    for (int i = 0; i < std::max(1, limits.loops); ++i) loops_.push_back(std::make_unique<asio::io_context>(1));
    acceptor_.emplace(*loops_[0]);
    retry_.emplace(*loops_[0]);
  }
  // The loops go before what their connections share: a connection that ends with them still
  // gives back its place in the counts.
  ~Impl() {
    Stop();
    // Requests under way finish before the loops and the connections go.
    host_.reads.join();
    host_.writes.join();
    retry_.reset();
    acceptor_.reset();
    loops_.clear();
  }

  int Bind(const std::string& host, int port) {
    try {
      tcp::resolver resolver(*loops_[0]);
      const tcp::endpoint at = *resolver.resolve(host, std::to_string(port)).begin();
      acceptor_->open(at.protocol());
      acceptor_->set_option(asio::socket_base::reuse_address(true));
      acceptor_->bind(at);
      acceptor_->listen(asio::socket_base::max_listen_connections);
      return acceptor_->local_endpoint().port();
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + e.what());
    }
  }

  void Run() {
    // Kept running while no connection has work, until Stop().
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
    for (auto& loop : loops_) busy.push_back(asio::make_work_guard(*loop));
    asio::post(*loops_[0], [this] { Accept(); });
    std::vector<std::thread> others;
    for (size_t i = 1; i < loops_.size(); ++i) others.emplace_back([this, i] { loops_[i]->run(); });
    loops_[0]->run();
    for (std::thread& t : others) t.join();
  }

  void Stop() {
    asio::post(*loops_[0], [this] {
      boost::system::error_code ignored;
      acceptor_->close(ignored);
    });
    for (auto& loop : loops_) loop->stop();
  }

 private:
  void Accept() {
    // The connections are dealt to the loops in turn.
    asio::io_context& loop = *loops_[next_++ % loops_.size()];
    acceptor_->async_accept(loop, [this](boost::system::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor_->is_open()) return;
      if (ec) {
        // Out of file descriptors, most likely: the connections already held keep being
        // served, and accepting resumes shortly.
        retry_->expires_after(std::chrono::milliseconds(50));
        retry_->async_wait([this](boost::system::error_code) { Accept(); });
        return;
      }
      boost::system::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);  // small answers go out at once
      // Started on its own loop's thread, where all its work runs.
      const auto own = socket.get_executor();
      asio::post(own, [this, socket = std::move(socket)]() mutable {
        std::make_shared<HttpSession>(std::move(socket), host_)->Start();
      });
      Accept();
    });
  }

  SessionHost host_;
  std::vector<std::unique_ptr<asio::io_context>> loops_;
  std::optional<tcp::acceptor> acceptor_;
  std::optional<asio::steady_timer> retry_;
  size_t next_ = 0;
};

CloudServer::CloudServer(CloudService& service, LogLine log, ServerLimits limits)
    : impl_(std::make_unique<Impl>(service, std::move(log), limits)) {}

CloudServer::~CloudServer() {
  Stop();
  impl_.reset();
}

int CloudServer::Bind(const std::string& host, int port) { return impl_->Bind(host, port); }

void CloudServer::Run() { impl_->Run(); }

void CloudServer::Start() {
  thread_ = std::thread([this] { Run(); });
}

void CloudServer::Stop() {
  if (impl_) impl_->Stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace sky::cloud
