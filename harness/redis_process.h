#pragma once
// A throwaway Redis of the test's own: no files (unless `extra` asks for them), on a free port
// of loopback (or of a test host, through a launcher such as `ip netns exec NS`), stopped by
// pid. Where redis-server is not installed, Available() is false and Why() says so.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include "harness/free_port.h"

namespace sky::test {

class RedisProcess {
 public:
  // `extra`: more of redis-server's options, after (and so over) the harness's own.
  explicit RedisProcess(std::vector<std::string> launcher = {}, std::string host = "127.0.0.1",
                        int port = 0, std::vector<std::string> extra = {})
      : host_(std::move(host)), port_(port ? port : FreePort()) {
    if (!std::filesystem::exists("/usr/bin/redis-server")) {
      why_ = "redis-server is not installed (Debian's package redis-server)";
      return;
    }
    std::vector<std::string> args = launcher;
    const std::vector<std::string> own{"/usr/bin/redis-server", "--bind", host_, "--port",
                                       std::to_string(port_), "--save", "", "--appendonly", "no",
                                       "--protected-mode", "no", "--loglevel", "warning"};
    args.insert(args.end(), own.begin(), own.end());
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    // Ready once it takes a connection.
    for (int i = 0; i < 500; ++i) {
      if (Answers()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    why_ = "redis-server did not start on " + Address();
  }
  ~RedisProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool Available() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  std::string Address() const { return host_ + ":" + std::to_string(port_); }

 private:
  bool Answers() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  std::string host_;
  int port_;
  pid_t pid_ = -1;
  std::string why_;
};

}  // namespace sky::test
