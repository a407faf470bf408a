#pragma once
#include <memory>

namespace sky {

class AdService;
class CloudSetup;
class CloudTransport;
class Engine;

// The run's ad service: house ads from the run's data store, set on the engine for the run's
// length (destroy it before the cloud setup and the engine).
class AdSetup {
 public:
  enum class Fill {
    Fill,   // loads get the store's creatives
    Empty,  // the store has no creative to show (this process's store only)
    Fail,   // loads fail as an unreachable server's would
  };

  AdSetup(Engine& engine, CloudSetup& cloud, Fill fill = Fill::Fill);
  ~AdSetup();
  AdSetup(const AdSetup&) = delete;
  AdSetup& operator=(const AdSetup&) = delete;

 private:
  Engine& engine_;
  std::unique_ptr<CloudTransport> failing_;
  std::unique_ptr<AdService> ads_;
};

}  // namespace sky
