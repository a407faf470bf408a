#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace sky {

class CloudTransport;
class HttpTransport;
class DataStore;
class Engine;
class ReplayVerifier;
namespace cloud {
class CloudServer;
class CloudService;
}  // namespace cloud

// Where one run's leaderboards live, and the parts that reach them; set on the engine for
// the run's length (destroy it before the engine).
class CloudSetup {
 public:
  enum class Where {
    Address,  // the settings' address; this process hosts the store when the address is on
              // this machine and nothing answers there (the game)
    Remote,   // a server at a given address, never hosted (the simulator's --cloud)
    InProcess,  // a store of this process, answers a fixed number of frames later (simulator)
    Offline,    // none: every call fails as an unreachable server's would
  };

  // `address` is used by Address (empty: the settings' address) and Remote; the data folder
  // holds the store's SQLite file where this process keeps one.
  CloudSetup(Engine& engine, Where where, const std::filesystem::path& dataDir, std::string address = "");
  ~CloudSetup();
  CloudSetup(const CloudSetup&) = delete;
  CloudSetup& operator=(const CloudSetup&) = delete;

  // Headless runs: waits (within the transport's timeout) until every call sent to a real
  // server has its answer posted, so each answer reaches the next frame.
  void Settle();
  // True when this process serves the store at the address to others too.
  bool Hosting() const { return server_ != nullptr; }
  // What the ads reach the same store through: the transport, the key, and this process's
  // store where there is one.
  CloudTransport& Transport() { return *transport_; }
  const std::string& ApplicationKey() const { return key_; }
  cloud::CloudService* Service() { return service_.get(); }

 private:
  void Host(const std::filesystem::path& dataDir, const std::string& address, const std::string& key);
  void StartService(const std::filesystem::path& dataDir, const std::string& key, bool verify);
  void Log(const std::string& line);

  Engine& engine_;
  std::string key_;
  std::unique_ptr<ReplayVerifier> verifier_;  // outlives the service's workers
  std::unique_ptr<cloud::CloudService> service_;
  std::unique_ptr<cloud::CloudServer> server_;
  std::unique_ptr<CloudTransport> transport_;
  HttpTransport* http_ = nullptr;  // transport_, when it is one
  std::unique_ptr<DataStore> store_;
};

}  // namespace sky
