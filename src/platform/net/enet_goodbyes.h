#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sky {

// The network threads of closed ENet links while they say goodbye to their servers. Closing a
// link hands its thread here, so the main thread never waits for a server's answer; a thread
// that has finished is joined at the next hand-over or count, and every one left is joined when
// the process exits (each bounded by its link's goodbye time), so the goodbyes still go out.
class EnetGoodbyes {
 public:
  static EnetGoodbyes& Instance();
  ~EnetGoodbyes();

  // `finished` turns true as the thread's last step.
  void Adopt(std::thread thread, std::shared_ptr<const std::atomic<bool>> finished);
  // Threads still saying goodbye.
  int UnderWay();

 private:
  struct Leaving {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> finished;
  };
  void JoinFinished();  // with mutex_ held

  std::mutex mutex_;
  std::vector<Leaving> leaving_;
};

}  // namespace sky
