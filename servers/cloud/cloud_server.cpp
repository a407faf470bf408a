#include "servers/cloud/cloud_server.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "servers/cloud/http_session.h"

namespace sky::cloud {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The event loop, its listening socket and what the connections share.
class CloudServer::Impl {
 public:
  Impl(CloudService& service, LogLine log, ServerLimits limits)
      : host_(service, std::move(log), limits), acceptor_(loop_), retry_(loop_) {}
  // The loop goes before what its connections share: a connection that ends with it still
  // gives back its place in the counts.
  ~Impl() {
    Stop();
    // Requests under way finish before the loop and the connections go.
    host_.reads.join();
    host_.writes.join();
  }

  int Bind(const std::string& host, int port) {
    try {
      tcp::resolver resolver(loop_);
      const tcp::endpoint at = *resolver.resolve(host, std::to_string(port)).begin();
      acceptor_.open(at.protocol());
      acceptor_.set_option(asio::socket_base::reuse_address(true));
      acceptor_.bind(at);
      acceptor_.listen(asio::socket_base::max_listen_connections);
      return acceptor_.local_endpoint().port();
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + e.what());
    }
  }

  void Run() {
    asio::post(loop_, [this] { Accept(); });
    std::vector<std::thread> others;
    for (int i = 1; i < host_.limits.loops; ++i) others.emplace_back([this] { loop_.run(); });
    loop_.run();
    for (std::thread& t : others) t.join();
  }

  void Stop() {
    asio::post(loop_, [this] {
      boost::system::error_code ignored;
      acceptor_.close(ignored);
    });
    loop_.stop();
  }

 private:
  void Accept() {
    // Each connection runs on a strand of its own: its deadline's timer and its own
    // operations never run at once on two of the loop's threads.
    acceptor_.async_accept(asio::make_strand(loop_), [this](boost::system::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
      if (ec) {
        // Out of file descriptors, most likely: the connections already held keep being
        // served, and accepting resumes shortly.
        retry_.expires_after(std::chrono::milliseconds(50));
        retry_.async_wait([this](boost::system::error_code) { Accept(); });
        return;
      }
      boost::system::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);  // small answers go out at once
      std::make_shared<HttpSession>(std::move(socket), host_)->Start();
      Accept();
    });
  }

  SessionHost host_;
  asio::io_context loop_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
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
