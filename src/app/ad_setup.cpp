#include "app/ad_setup.h"

#include <stdexcept>

#include "app/cloud_setup.h"
#include "app/simulator.h"
#include "cloud_service.h"
#include "platform/ads/house_ad_provider.h"
#include "platform/cloud/offline_transport.h"
#include "platform/core/engine.h"

namespace sky {

AdSetup::AdSetup(Engine& engine, CloudSetup& cloud, Fill fill) : engine_(engine) {
  CloudTransport* transport = &cloud.Transport();
  if (fill == Fill::Fail) {
    failing_ = std::make_unique<OfflineTransport>([&engine](std::function<void()> work) { engine.Post(std::move(work)); });
    transport = failing_.get();
  } else if (fill == Fill::Empty) {
    if (!cloud.Service()) throw std::invalid_argument("--ads empty needs the data store of this process (not --cloud or --offline)");
    cloud::AdCatalog units = cloud::AdCatalog::Load(cloud::AdCatalog::DefaultFile(Simulator::ProjectDir()));
    units.creatives.clear();
    cloud.Service()->SetAds(std::move(units));
  }
  ads_ = std::make_unique<HouseAdProvider>(engine, *transport, cloud.ApplicationKey());
  engine.SetAds(ads_.get());
}

AdSetup::~AdSetup() { engine_.SetAds(nullptr); }

}  // namespace sky
