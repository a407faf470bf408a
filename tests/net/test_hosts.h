#pragma once
// Test hosts of the test's own: one network namespace each, on one bridge, every host's link
// delayed both ways by a hub and a wire filter (the kernel has no netem), so that two hosts are
// as far apart as the sum of their delays. The test process itself is on the bridge too, at .1.
// Everything is named after this process, so that runs beside it do not meet, and removed at the
// end; the hub and filter processes are stopped by their pids.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/temp_dir.h"

namespace sky::test {

class TestHosts {
 public:
  static constexpr const char* kIp = "/usr/sbin/ip";

  // One host per delay (milliseconds each way on its link, with a tenth of it as jitter).
  explicit TestHosts(const std::vector<int>& delaysMs) : dir_("hosts") { Make(delaysMs); }
  ~TestHosts() {
    for (pid_t p : processes_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    for (int fd : consoles_) close(fd);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (it->first == "netns")
        Run({kIp, "netns", "del", it->second});
      else
        Run({kIp, "link", "del", it->second});
    }
  }

  bool Available() const { return why_.empty(); }
  // Hosts cannot be made on this machine at all (rather than failed to come up).
  bool Unsupported() const { return unsupported_; }
  const std::string& Why() const { return why_; }
  // The host's address on the bridge, and the launcher that runs a program on it.
  std::string Address(size_t host) const { return subnet_ + std::to_string(2 + host); }
  std::vector<std::string> On(size_t host) const {
    return {kIp, "netns", "exec", Namespace(host)};
  }

 private:
  void Make(const std::vector<int>& delaysMs) {
    if (geteuid() != 0) return Fail("network namespaces need root", true);
    for (const char* tool : {kIp, "/usr/bin/vde_switch", "/usr/bin/wirefilter"})
      if (!std::filesystem::exists(tool))
        return Fail(std::string(tool) + " is not installed (iproute2, vde-switch, vde-wirefilter)",
                    true);
    const int pid = getpid();
    tag_ = std::to_string(pid % 100000);
    subnet_ = "10." + std::to_string(200 + pid % 50) + "." + std::to_string(pid / 50 % 250) + ".";
    bridge_ = "skb" + tag_;
    if (!Run({kIp, "link", "add", bridge_, "type", "bridge"}))
      return Fail("cannot make a bridge here", true);
    if (!Run({kIp, "netns", "add", Namespace(0)})) return Fail("cannot make a network namespace", true);
    made_.push_back({"netns", Namespace(0)});
    made_.push_back({"link", bridge_});
    Must({kIp, "addr", "add", subnet_ + "1/24", "dev", bridge_});
    Must({kIp, "link", "set", bridge_, "up"});
    for (size_t i = 0; i < delaysMs.size() && why_.empty(); ++i) AddHost(i, delaysMs[i]);
  }

  std::string Namespace(size_t host) const { return "skn" + tag_ + "h" + std::to_string(host); }

  void AddHost(size_t i, int delayMs) {
    const std::string n = std::to_string(i);
    const std::string ns = Namespace(i), inside = "ski" + tag_ + "h" + n,
                      outside = "sko" + tag_ + "h" + n, hostBridge = "skb" + tag_ + "h" + n,
                      tapA = "ska" + tag_ + "h" + n, tapB = "skt" + tag_ + "h" + n;
    if (i > 0) {
      Must({kIp, "netns", "add", ns});
      made_.push_back({"netns", ns});
    }
    Must({kIp, "link", "add", inside, "type", "veth", "peer", "name", outside});
    made_.push_back({"link", outside});
    Must({kIp, "link", "set", inside, "netns", ns});
    Must({kIp, "netns", "exec", ns, kIp, "addr", "add", Address(i) + "/24", "dev", inside});
    Must({kIp, "netns", "exec", ns, kIp, "link", "set", inside, "up"});
    Must({kIp, "netns", "exec", ns, kIp, "link", "set", "lo", "up"});
    // host — veth — its own bridge — tap A — hub — wire filter — tap B — the shared bridge
    Must({kIp, "link", "add", hostBridge, "type", "bridge"});
    made_.push_back({"link", hostBridge});
    for (const std::string& tap : {tapA, tapB}) {
      Must({kIp, "tuntap", "add", "dev", tap, "mode", "tap"});
      made_.push_back({"link", tap});
    }
    Must({kIp, "link", "set", outside, "master", hostBridge});
    Must({kIp, "link", "set", tapA, "master", hostBridge});
    Must({kIp, "link", "set", tapB, "master", bridge_});
    for (const std::string& link : {outside, hostBridge, tapA, tapB})
      Must({kIp, "link", "set", link, "up"});
    const std::string sock = (dir_.Path() / ("hub" + n)).string();
    Start({"/usr/bin/vde_switch", "--hub", "--tap", tapA, "--sock", sock}, "hub" + n);
    for (int k = 0; k < 200 && !std::filesystem::exists(sock + "/ctl"); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!std::filesystem::exists(sock + "/ctl")) return Fail("the hub of host " + n + " did not start");
    Start({"/usr/bin/wirefilter", "-v", sock + ":tap://" + tapB, "-d",
           std::to_string(delayMs) + "+" + std::to_string(std::max(1, delayMs / 10))},
          "filter" + n);
  }

  // A hub or filter process: its console is a pipe kept open until the end, its output a file.
  void Start(std::vector<std::string> args, const std::string& log) {
    int console[2];
    if (pipe(console) != 0) return Fail("pipe");
    const std::string logPath = (dir_.Path() / (log + ".log")).string();
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      dup2(console[0], STDIN_FILENO);
      const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(console[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(console[0]);
    consoles_.push_back(console[1]);
    processes_.push_back(pid);
  }

  static bool Run(std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  void Must(const std::vector<std::string>& args) {
    if (!why_.empty() || Run(args)) return;
    std::string line;
    for (const auto& a : args) line += a + " ";
    Fail("failed: " + line);
  }
  void Fail(const std::string& why, bool unsupported = false) {
    if (!why_.empty()) return;
    why_ = why;
    unsupported_ = unsupported;
  }

  TempDir dir_;
  std::string why_;
  bool unsupported_ = false;
  std::string tag_;
  std::string subnet_;
  std::string bridge_;
  std::vector<std::pair<std::string, std::string>> made_;  // what to remove, in order of making
  std::vector<pid_t> processes_;
  std::vector<int> consoles_;
};

}  // namespace sky::test
