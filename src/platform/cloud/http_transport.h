#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cloud/cloud_transport.h"

namespace sky {

// Calls over HTTP on a worker thread of its own, one after another, each bounded by a
// timeout; answers are posted to the main thread. Destroying it waits for the call under way
// (at most the timeout) and drops the rest unanswered.
class HttpTransport : public CloudTransport {
 public:
  static constexpr int kTimeoutSeconds = 5;

  // `address`: http://host:port of the server. `beforeFirstCall` runs on the worker thread
  // before the first call goes out (to find, or start, the server without holding up a frame).
  HttpTransport(std::string address, MainThreadPoster post, std::function<void()> beforeFirstCall = {});
  ~HttpTransport() override;

  void Send(CloudCall call, Done done) override;
  // Waits until every call sent so far has its answer posted (or the time is up): a headless
  // run against a real server then sees each answer in the frame after its call.
  void WaitIdle(int milliseconds);

  // True when something answers GET /healthz at `address` within `milliseconds`.
  static bool Answers(const std::string& address, int milliseconds);

 private:
  struct Job {
    CloudCall call;
    Done done;
  };
  void Work();

  std::string address_;
  MainThreadPoster post_;
  std::function<void()> beforeFirstCall_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  int unanswered_ = 0;  // sent, answer not yet posted
  std::condition_variable idle_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace sky
