#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "app/local_store.h"

namespace sky {

class CloudTransport;
class HttpTransport;
class DataStore;
class Engine;
class StoreProcess;

// Where one run's leaderboards live, and the parts that reach them; set on the engine for
// the run's length (destroy it before the engine).
class CloudSetup {
 public:
  enum class Where {
    Address,  // the settings' address; when it is on this machine and nothing answers there,
              // this process starts a skyhop-cloud of its own there (the game)
    Remote,   // a server at a given address, never hosted (the simulator's --cloud)
    InProcess,  // the LocalStore of this process, made by `local` (the simulator)
    Offline,    // none: every call fails as an unreachable server's would
  };

  // `address` is used by Address (empty: the settings' address) and Remote; the data folder
  // holds the store's SQLite file where this process keeps or starts one. InProcess without
  // a `local` factory throws std::invalid_argument.
  CloudSetup(Engine& engine, Where where, const std::filesystem::path& dataDir, std::string address = "",
             const LocalStoreFactory& local = {});
  ~CloudSetup();
  CloudSetup(const CloudSetup&) = delete;
  CloudSetup& operator=(const CloudSetup&) = delete;

  // Headless runs: waits (within the transport's timeout) until every call sent to a real
  // server has its answer posted, so each answer reaches the next frame.
  void Settle();
  // True when this process started the store at the address, for others too.
  bool Hosting() const { return hosting_; }
  // What the ads reach the same store through: the transport, the key, and this process's
  // store where there is one.
  CloudTransport& Transport();
  const std::string& ApplicationKey() const { return key_; }
  LocalStore* Local() { return local_.get(); }

 private:
  void Host(const std::filesystem::path& dataDir, const std::string& address, const std::string& key);
  void Log(const std::string& line);

  Engine& engine_;
  std::string key_;
  std::unique_ptr<LocalStore> local_;
  std::unique_ptr<StoreProcess> hosted_;  // set on the transport's worker
  std::atomic<bool> hosting_ = false;
  std::unique_ptr<CloudTransport> transport_;
  HttpTransport* http_ = nullptr;  // transport_, when it is one
  std::unique_ptr<DataStore> store_;
};

}  // namespace sky
