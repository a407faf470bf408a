#pragma once
// The real skyhop-cloud program on a free loopback port, stopped (or killed) by its pid, and a
// small client that speaks to it with the application key and an installation's token. The
// tests and the benchmark share it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "protocol/cloud_api.h"
#include "harness/server_process.h"

namespace sky::test {

inline constexpr const char* kTestKey = "test-application-key";

class CloudProcess {
 public:
  CloudProcess() = default;
  CloudProcess(const CloudProcess&) = delete;
  CloudProcess& operator=(const CloudProcess&) = delete;
  ~CloudProcess() { Stop(); }

  // Starts the server on 127.0.0.1 and a free port and waits for its first line.
  void Start(const std::vector<std::string>& args) {
    std::vector<std::string> all{SKYHOP_CLOUD, "--host", "127.0.0.1", "--port", "0"};
    if (std::find(args.begin(), args.end(), "--app-key") == args.end()) all.insert(all.end(), {"--app-key", kTestKey});
    all.insert(all.end(), args.begin(), args.end());
    const SpawnedServer child = SpawnServer(std::move(all));
    pid_ = child.pid;
    output_ = fdopen(child.output, "r");
    char line[512];
    if (!output_ || !std::fgets(line, sizeof line, output_)) throw std::runtime_error("skyhop-cloud did not start");
    firstLine_ = line;
    const auto colon = firstLine_.find("127.0.0.1:");
    if (colon == std::string::npos) throw std::runtime_error("unexpected first line: " + firstLine_);
    port_ = std::stoi(firstLine_.substr(colon + 10));
    // The log is read all along, so a long run never blocks the server on a full pipe.
    reader_ = std::thread([this] {
      char text[512];
      while (std::fgets(text, sizeof text, output_)) {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_ += text;
      }
    });
  }

  // Ends it as an operator would (SIGTERM); the rest of its log is returned.
  std::string Stop() { return End(SIGTERM); }
  // Ends it at once, as a crash would.
  void Kill() { End(SIGKILL); }

  int Port() const { return port_; }
  // What it has logged so far (lines reach the pipe at most a tenth of a second late).
  std::string Log() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }
  const std::string& FirstLine() const { return firstLine_; }

 private:
  std::string End(int signal) {
    std::string log;
    if (pid_ <= 0) return log;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    if (reader_.joinable()) reader_.join();  // the pipe ends with the process
    if (output_) std::fclose(output_);
    output_ = nullptr;
    std::lock_guard<std::mutex> lock(logMutex_);
    return std::exchange(log_, {});
  }

  pid_t pid_ = 0;
  FILE* output_ = nullptr;
  int port_ = 0;
  std::string firstLine_;
  std::thread reader_;
  std::mutex logMutex_;
  std::string log_;
};

struct Answer {
  int status = 0;
  nlohmann::json body;
};

class CloudClient {
 public:
  // `token`: an installation registered before (through another server on the same database).
  explicit CloudClient(int port, std::string token = {}) : http_("127.0.0.1", port), token_(std::move(token)) {
    http_.set_connection_timeout(5, 0);
    http_.set_read_timeout(10, 0);
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
  }

  Answer Call(const std::string& method, const std::string& target, const std::string& body = "",
              httplib::Headers headers = {}) {
    httplib::Result r = method == "GET"    ? http_.Get(target.c_str(), headers)
                        : method == "PUT"  ? http_.Put(target.c_str(), headers, body, "application/json")
                        : method == "POST" ? http_.Post(target.c_str(), headers, body, "application/json")
                                           : http_.Delete(target.c_str(), headers);
    if (!r) return {};
    return {r->status, nlohmann::json::parse(r->body, nullptr, false)};
  }
  // With the key and this client's installation token (registered on first use).
  Answer As(const std::string& method, const std::string& target, const std::string& body = "") {
    if (token_.empty()) token_ = Register();
    return Call(method, target, body, {{cloud_api::kApplicationKeyHeader, kTestKey}, {cloud_api::kInstallationTokenHeader, token_}});
  }
  // A GET with the key and token whose answer is kept as sent, undecoded: the benchmark times
  // the server's answer, not this client's JSON reader.
  std::pair<int, std::string> Fetch(const std::string& target) {
    if (token_.empty()) token_ = Register();
    httplib::Result r = http_.Get(target.c_str(), {{cloud_api::kApplicationKeyHeader, kTestKey}, {cloud_api::kInstallationTokenHeader, token_}});
    if (!r) return {0, ""};
    return {r->status, r->body};
  }
  std::string Register() {
    const Answer a = Call("POST", "/1/installations", "{}", {{cloud_api::kApplicationKeyHeader, kTestKey}});
    return a.status == 201 ? a.body.value("token", "") : "";
  }
  // Creates an object and returns its identifier ("" when refused).
  std::string Create(const std::string& cls, const nlohmann::json& fields) {
    const Answer a = As("POST", "/1/classes/" + cls, fields.dump());
    return a.status == 201 ? a.body.value("objectId", "") : "";
  }
  bool Healthy() { return Call("GET", "/healthz").status == 200; }
  const std::string& Token() const { return token_; }

 private:
  httplib::Client http_;
  std::string token_;
};

}  // namespace sky::test
