#pragma once
// The skyhop-rooms binary on a free port of loopback (or of a test host's address, run through a
// launcher such as `ip netns exec NS`), its output kept line by line, stopped by pid.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "harness/server_process.h"

namespace sky::test {

class RoomServerProcess {
 public:
  // On a free port, or on `port` (to bring a stopped server back where its clients look).
  explicit RoomServerProcess(std::vector<std::string> extra = {}, uint16_t port = 0,
                             std::vector<std::string> launcher = {},
                             const std::string& host = "127.0.0.1")
      : host_(host) {
    std::vector<std::string> args = launcher;
    for (const std::string& a : {std::string(SKYHOP_ROOMS), std::string("--host"), host,
                                 std::string("--port"), std::to_string(port)})
      args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    const SpawnedServer child = SpawnServer(std::move(args));
    pid_ = child.pid;
    reader_ = std::thread([this, fd = child.output] {
      FILE* in = fdopen(fd, "r");
      char buffer[512];
      while (fgets(buffer, sizeof buffer, in)) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(buffer);
      }
      fclose(in);
      ended_ = true;
    });
    // The first line says where it listens: "... listening on HOST:PORT (udp) ...".
    const std::string mark = "listening on " + host + ":";
    for (int i = 0; i < 500 && port_ == 0 && !ended_; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lines_.empty()) {
          const std::string& first = lines_.front();
          const size_t at = first.find(mark);
          if (at != std::string::npos)
            port_ = static_cast<uint16_t>(std::stoi(first.substr(at + mark.size())));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~RoomServerProcess() { Stop(); }

  uint16_t Port() const { return port_; }
  const std::string& Host() const { return host_; }
  std::string Address() const { return host_ + ":" + std::to_string(port_); }
  // Ends it at once, as a crash would: no goodbye to its peers or to the directory.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
  }
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Said(const std::string& part) {
    for (const auto& l : Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Said, waiting for the line: the log reaches us through a pipe a little after what the
  // server sent to its peers (bounded; under load a line can lag by a scheduler's slice).
  bool SaysWithin(const std::string& part, std::chrono::milliseconds within = std::chrono::seconds(10)) {
    for (const auto end = std::chrono::steady_clock::now() + within;; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      if (Said(part)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
    }
  }
  // SIGTERM, then the exit status (SIGKILL after five seconds).
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;
      if (i == 499) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  std::string host_;
  pid_t pid_ = -1;
  int status_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<bool> ended_{false};  // its output has closed
  std::thread reader_;
};

}  // namespace sky::test
