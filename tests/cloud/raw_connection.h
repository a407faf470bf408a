#pragma once
// A plain TCP connection to a server on loopback from a chosen loopback address (127.0.0.2 is
// another client than 127.0.0.1), for tests that must control each byte and each connection:
// kept-alive clients, requests sent a byte at a time, many connections from one address.
#include <chrono>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sky::test {

struct RawAnswer {
  int status = 0;
  std::string body;
};

class RawConnection {
 public:
  // `receiveBuffer` (bytes, when given) keeps what the server can send ahead of the reads small.
  RawConnection(const std::string& from, int port, int receiveBuffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes) {
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // A kept-alive GET as the game's client sends it.
  static std::string Get(const std::string& target, const std::string& token) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Skyhop-Application-Key: test-application-key\r\n" +
           "X-Skyhop-Installation-Token: " + token + "\r\n\r\n";
  }
  // Reads one answer (a Content-Length body); none when the connection closes first or nothing
  // whole has come within `within`.
  std::optional<RawAnswer> Read(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
      const size_t head = buffer_.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t length = buffer_.find("Content-Length: ");
        const size_t want = length == std::string::npos || length > head ? 0 : std::stoul(buffer_.substr(length + 16));
        if (buffer_.size() >= head + 4 + want) {
          RawAnswer a{std::stoi(buffer_.substr(9, 3)), buffer_.substr(head + 4, want)};
          buffer_.erase(0, head + 4 + want);
          return a;
        }
      }
      if (!Wait(until)) return std::nullopt;
      char chunk[65536];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // True when the server closed the connection within `within` (whatever it sent before).
  bool ClosedWithin(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
      if (!Wait(until)) return false;
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
    }
  }

 private:
  bool Wait(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (fd_ < 0 || left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(left.count())) > 0;
  }

  int fd_ = -1;
  std::string buffer_;
};

}  // namespace sky::test
