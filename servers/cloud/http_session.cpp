#include "servers/cloud/http_session.h"

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <httplib.h>

namespace sky::cloud {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr size_t kHeaderBytes = 16 * 1024;
constexpr size_t kProxyLineBytes = 108;  // the longest PROXY protocol v1 line
constexpr auto kLinger = std::chrono::seconds(1);

std::optional<std::string> Header(const http::request<http::string_body>& req, const char* name) {
  auto it = req.find(name);
  if (it == req.end()) return std::nullopt;
  return std::string(it->value());
}

std::string ErrorBody(int code, const char* error) { return ApiError{0, code, error}.Body().dump(); }

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket socket, SessionHost& host) : host_(host), stream_(std::move(socket)) {}

HttpSession::~HttpSession() {
  if (counted_) host_.counts.Remove(address_);
}

void HttpSession::Start() {
  if (host_.limits.proxyProtocol) return ReadProxyLine();
  beast::error_code ec;
  const auto peer = stream_.socket().remote_endpoint(ec);
  if (ec) return;
  Admit(peer.address().to_string());
}

// "PROXY TCP4 <client> <proxy> <client port> <proxy port>\r\n" from the load balancer in front.
void HttpSession::ReadProxyLine() {
  stream_.expires_after(host_.limits.request);
  auto self = shared_from_this();
  asio::async_read_until(stream_, asio::dynamic_buffer(proxyLine_, kProxyLineBytes), "\r\n",
                         [self](beast::error_code ec, size_t n) {
                           if (ec) return;  // closes
                           const std::string line = self->proxyLine_.substr(0, n - 2);
                           // What came after the line is the first request's start.
                           const std::string rest = self->proxyLine_.substr(n);
                           asio::buffer_copy(self->buffer_.prepare(rest.size()), asio::buffer(rest));
                           self->buffer_.commit(rest.size());
                           if (line.rfind("PROXY TCP", 0) != 0) return;
                           const size_t from = line.find(' ', 6);
                           const size_t to = from == std::string::npos ? from : line.find(' ', from + 1);
                           if (to == std::string::npos) return;
                           self->Admit(line.substr(from + 1, to - from - 1));
                         });
}

void HttpSession::Admit(std::string address) {
  address_ = std::move(address);
  if (!host_.counts.Add(address_)) {
    LogLine("-", "-", 429, Clock::now(), "too many connections from one address");
    return Write(429, ErrorBody(codes::kTooManyRequests, "too many connections from this address"), false);
  }
  counted_ = true;
  WaitForRequest();
}

// Until a request's first byte the connection is idle; the request then has its own deadline.
void HttpSession::WaitForRequest() {
  if (buffer_.size() > 0) return ReadRequest();  // the next request came with the last one
  stream_.expires_after(host_.limits.idle);
  auto self = shared_from_this();
  stream_.async_read_some(buffer_.prepare(4096), [self](beast::error_code ec, size_t n) {
    if (ec) return;  // idle too long, or closed by the client
    self->buffer_.commit(n);
    self->ReadRequest();
  });
}

void HttpSession::ReadRequest() {
  stream_.expires_after(host_.limits.request);
  parser_.emplace();
  parser_->header_limit(kHeaderBytes);
  parser_->body_limit(std::max<uint64_t>(kMaxBodyBytes, host_.service.Config().replays.maxBytes));
  auto self = shared_from_this();
  http::async_read_header(stream_, buffer_, *parser_, [self](beast::error_code ec, size_t) { self->OnHeader(ec); });
}

// A client that asks before sending its body is told to go on; the body is read within the
// request's deadline all the same.
void HttpSession::OnHeader(beast::error_code ec) {
  if (ec) return OnRequest(ec);
  auto self = shared_from_this();
  auto readBody = [self] {
    http::async_read(self->stream_, self->buffer_, *self->parser_,
                     [self](beast::error_code read, size_t) { self->OnRequest(read); });
  };
  if (parser_->is_done() || !beast::iequals(parser_->get()[http::field::expect], "100-continue")) return readBody();
  static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  asio::async_write(stream_, asio::buffer(kContinue), [readBody](beast::error_code wrote, size_t) {
    if (!wrote) readBody();
  });
}

void HttpSession::OnRequest(beast::error_code ec) {
  if (ec == http::error::body_limit) {
    const std::string target(parser_->get().target());
    LogLine(std::string(parser_->get().method_string()), target.substr(0, target.find('?')), 413, Clock::now(), "");
    return Write(413, ErrorBody(codes::kBodyTooLarge, "the body is over its limit"), false);
  }
  if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
      ec != http::error::end_of_stream && ec != http::error::partial_message) {
    // A request the parser could not read still answers in our error format.
    LogLine("-", "-", 400, Clock::now(), "");
    return Write(400, ErrorBody(codes::kNoRoute, "the request could not be read"), false);
  }
  if (ec) return;  // timed out, or closed by the client
  Serve(parser_->release());
}

void HttpSession::Serve(Request req) {
  const Clock::time_point start = Clock::now();
  const bool keepAlive = req.keep_alive();
  // The path and query are decoded as the client library encodes them.
  const std::string target(req.target());
  const size_t query = target.find('?');
  RawRequest raw{std::string(req.method_string()),
                 httplib::detail::decode_url(target.substr(0, query), false),
                 {},
                 Header(req, cloud_api::kApplicationKeyHeader),
                 Header(req, cloud_api::kInstallationTokenHeader),
                 std::move(req.body())};
  if (query != std::string::npos) httplib::detail::parse_query_text(target.substr(query + 1), raw.params);
  auto busy = [&] {
    LogLine(raw.method, raw.path, 503, start, "every worker busy");
    Write(503, ErrorBody(codes::kServerBusy, "the server is busy; try again later"), keepAlive);
  };
  // A full queue refuses before anything is counted, as it always has.
  if (host_.waiting.load() >= host_.limits.queue) return busy();
  // What memory answers goes out from this thread: a hop to a worker and back costs more than
  // the answer itself.
  bool counted = false;
  if (std::optional<Reply> reply = host_.service.HandleInMemory(raw, address_, counted)) {
    const std::string type = std::move(reply->contentType);
    Write(reply->status, reply->TakeText(), keepAlive, type);
    // Logged once the answer is on its way: the line costs the client nothing.
    return LogLine(raw.method, raw.path, reply->status, start, "");
  }
  if (host_.waiting.fetch_add(1) >= host_.limits.queue) {
    --host_.waiting;
    return busy();
  }
  auto self = shared_from_this();
  const bool read = raw.method == "GET";
  asio::post(read ? host_.reads : host_.writes, [self, raw = std::move(raw), start, keepAlive, counted] {
    Reply reply = self->host_.service.Handle(raw, self->address_, counted);
    const std::string failure = self->host_.service.TakeFailure();
    --self->host_.waiting;
    self->SendFromWorker(reply.status, reply.TakeText(), keepAlive, reply.contentType);
    self->LogLine(raw.method, raw.path, reply.status, start, failure);
  });
}

HttpSession::Response HttpSession::Answer(int status, std::string body, bool keepAlive, const std::string& contentType) {
  Response response;
  response.version(11);
  response.result(static_cast<unsigned>(status));
  response.set(http::field::content_type, contentType);
  response.keep_alive(keepAlive);
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

void HttpSession::Write(int status, std::string body, bool keepAlive, const std::string& contentType) {
  response_ = Answer(status, std::move(body), keepAlive, contentType);
  stream_.expires_after(host_.limits.write);
  auto self = shared_from_this();
  http::async_write(stream_, response_, [self, keepAlive](beast::error_code ec, size_t) {
    if (ec) return;
    self->Next(keepAlive);
  });
}

// The loop has nothing under way on the socket while a worker runs its request (the next read
// starts after the answer), so the worker may send on it; the session itself is touched again
// only on its loop.
void HttpSession::SendFromWorker(int status, std::string body, bool keepAlive, const std::string& contentType) {
  Response response = Answer(status, std::move(body), keepAlive, contentType);
  std::string wire;
  http::serializer<false, http::string_body> serializer{response};
  beast::error_code ec;
  do {
    serializer.next(ec, [&](beast::error_code&, const auto& buffers) {
      for (const auto b : beast::buffers_range_ref(buffers)) wire.append(static_cast<const char*>(b.data()), b.size());
      serializer.consume(beast::buffer_bytes(buffers));
    });
  } while (!ec && !serializer.is_done());
  size_t sent = 0;
  bool failed = static_cast<bool>(ec);
  while (!failed && sent < wire.size()) {
    const ssize_t n = ::send(stream_.socket().native_handle(), wire.data() + sent, wire.size() - sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else failed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    if (n <= 0 && !failed) break;  // the socket is full: the loop writes the rest
  }
  wire.erase(0, sent);
  auto self = shared_from_this();
  asio::post(stream_.get_executor(), [self, keepAlive, failed, rest = std::move(wire)]() mutable {
    if (failed) return;  // the client is gone: the connection closes
    if (rest.empty()) return self->Next(keepAlive);
    self->unsent_ = std::move(rest);
    self->stream_.expires_after(self->host_.limits.write);
    asio::async_write(self->stream_, asio::buffer(self->unsent_), [self, keepAlive](beast::error_code wrote, size_t) {
      if (!wrote) self->Next(keepAlive);
    });
  });
}

void HttpSession::Next(bool keepAlive) {
  if (keepAlive) return WaitForRequest();
  Linger();
}

void HttpSession::Linger() {
  beast::error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLinger);
  Drain();
}

void HttpSession::Drain() {
  buffer_.clear();
  auto self = shared_from_this();
  stream_.async_read_some(buffer_.prepare(65536), [self](beast::error_code ec, size_t) {
    if (!ec) self->Drain();
  });
}

void HttpSession::LogLine(const std::string& method, const std::string& path, int status, Clock::time_point start,
                          const std::string& failure) {
  if (!host_.log) return;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  host_.log(method + " " + path + " " + std::to_string(status) + " " + std::to_string(micros) + "us" +
            (failure.empty() ? "" : " (" + failure + ")"));
}

}  // namespace sky::cloud
