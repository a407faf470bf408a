/*
 * Sends queued calls from one worker thread through one reused client. Send appends a job and
 * wakes the worker, which takes the front job, makes the call without holding the lock and hands
 * the answer to the main-thread poster. One mutex guards the queue, the stop flag and the count of
 * unanswered calls that WaitIdle watches.
 */
#include "platform/cloud/http_transport.h"

#include <httplib.h>

#include "protocol/cloud_api.h"

namespace sky {

// worker_ is the last member declared, so the thread starts when the mutex, the queue and the
// flags already exist.
HttpTransport::HttpTransport(std::string address, MainThreadPoster post, std::function<void()> beforeFirstCall)
    : address_(std::move(address)),
      post_(std::move(post)),
      beforeFirstCall_(std::move(beforeFirstCall)),
      worker_([this] { Work(); }) {}

HttpTransport::~HttpTransport() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void HttpTransport::Send(CloudCall call, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back({std::move(call), std::move(done)});
    ++unanswered_;
  }
  wake_.notify_one();
}

bool HttpTransport::Answers(const std::string& address, int milliseconds) {
  httplib::Client client(address);
  client.set_connection_timeout(0, milliseconds * 1000);
  client.set_read_timeout(0, milliseconds * 1000);
  const auto result = client.Get(std::string(cloud_api::kHealthPath));
  return result && result->status == 200;
}

void HttpTransport::WaitIdle(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return unanswered_ == 0; });
}

void HttpTransport::Work() {
  httplib::Client client(address_);
  client.set_connection_timeout(kTimeoutSeconds, 0);
  client.set_read_timeout(kTimeoutSeconds, 0);
  client.set_write_timeout(kTimeoutSeconds, 0);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before the queue, so a stop does not work through the jobs still waiting.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // exchange empties the member, so the function runs once.
    if (beforeFirstCall_) std::exchange(beforeFirstCall_, nullptr)();
    httplib::Headers headers(job.call.headers.begin(), job.call.headers.end());
    httplib::Result result = job.call.method == "GET"
                                 ? client.Get(job.call.target.c_str(), headers)
                             : job.call.method == "PUT"
                                 ? client.Put(job.call.target.c_str(), headers, job.call.body, job.call.contentType.c_str())
                                 : client.Post(job.call.target.c_str(), headers, job.call.body, job.call.contentType.c_str());
    // The status stays 0 when the client got no response.
    CloudAnswer answer;
    if (result) answer = {result->status, result->body};
    post_([done = std::move(job.done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Lowered after the post, so a count of 0 means that no answer is still on its way.
      --unanswered_;
    }
    idle_.notify_all();
  }
}

}  // namespace sky
