#pragma once
#include <memory>
#include <string>

#include "app/local_store.h"

namespace sky {

namespace cloud {
class CloudService;
}
class LocalCloudTransport;

// The simulator's data store: the server's own service on a SQLite file of the run's data
// folder, called directly (LocalCloudTransport). It ranks scores as posted, so that its runs
// repeat byte for byte without waiting on workers, and its identifiers follow the run's seed.
class InProcessStore : public LocalStore {
 public:
  static LocalStoreFactory Factory();

  InProcessStore(Engine& engine, const std::filesystem::path& dataDir);
  ~InProcessStore() override;

  CloudTransport& Transport() override;
  const std::string& ApplicationKey() const override { return key_; }
  void ServeNoAds() override;

 private:
  void LoadAds(bool empty);

  Engine& engine_;
  std::string key_;
  std::unique_ptr<cloud::CloudService> service_;
  std::unique_ptr<LocalCloudTransport> transport_;
};

}  // namespace sky
