#include "app/in_process_store.h"

#include <stdexcept>

#include "app/local_cloud_transport.h"
#include "platform/base/data_dir.h"
#include "platform/scene/engine.h"
#include "servers/cloud/cloud_service.h"
#include "servers/cloud/secrets.h"

namespace sky {

namespace fs = std::filesystem;

namespace {
constexpr const char* kStoreFile = "cloud.sqlite";
}  // namespace

LocalStoreFactory InProcessStore::Factory() {
  return [](Engine& engine, const fs::path& dataDir) { return std::make_unique<InProcessStore>(engine, dataDir); };
}

InProcessStore::InProcessStore(Engine& engine, const fs::path& dataDir) : engine_(engine) {
  // Nobody else reaches this store, so any key will do when the settings name none.
  key_ = engine.GetSettings().GetOr(Settings::kCloudApplicationKey);
  if (key_.empty()) key_ = cloud::RandomId(24);
  cloud::CloudConfig config = cloud::CloudConfig::Load(DataDir::Find().Classes());
  config.applicationKey = key_;
  config.verifyScores = false;
  config.ratePerSecond = 0;  // the only caller is this process
  std::error_code ignored;
  fs::create_directories(dataDir, ignored);
  auto store = cloud::SqlStore::Open((dataDir / kStoreFile).string(), config);
  service_ = std::make_unique<cloud::CloudService>(std::move(config), std::move(store));
  service_->SeedIdentifiers(engine.Config().seed);
  LoadAds(false);
  transport_ = std::make_unique<LocalCloudTransport>(
      *service_, [&engine](std::function<void()> work) { engine.Post(std::move(work)); });
}

InProcessStore::~InProcessStore() = default;

CloudTransport& InProcessStore::Transport() { return *transport_; }

void InProcessStore::ServeNoAds() { LoadAds(true); }

// The store serves the project's creatives (or, emptied, none of them); a broken catalog costs
// the ads only, never the leaderboards.
void InProcessStore::LoadAds(bool empty) {
  try {
    cloud::AdCatalog catalog = cloud::AdCatalog::Load(DataDir::Find().Ads());
    if (empty) catalog.creatives.clear();
    service_->SetAds(std::move(catalog));
  } catch (const std::runtime_error& e) {
    const std::string line = std::string("ads: ") + e.what();
    if (empty) return engine_.GetLog().Log(line);
    Engine* engine = &engine_;
    engine_.Post([engine, line] { engine->GetLog().Log(line); });
  }
}

}  // namespace sky
