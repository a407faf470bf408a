#include "app/ad_setup.h"

#include <stdexcept>

#include "app/cloud_setup.h"
#include "platform/ads/house_ad_provider.h"
#include "platform/cloud/offline_transport.h"
#include "platform/scene/engine.h"

namespace sky {

AdSetup::AdSetup(Engine& engine, CloudSetup& cloud, Fill fill) : engine_(engine) {
  if (fill == Fill::Empty && !cloud.Local())
    throw std::invalid_argument("--ads empty needs the data store of this process (not --cloud or --offline)");
  // The store of this process already serves the project's creatives; an empty fill serves
  // none of them.
  if (fill == Fill::Empty) cloud.Local()->ServeNoAds();
  CloudTransport* transport = &cloud.Transport();
  if (fill == Fill::Fail) {
    failing_ = std::make_unique<OfflineTransport>([&engine](std::function<void()> work) { engine.Post(std::move(work)); });
    transport = failing_.get();
  }
  ads_ = std::make_unique<HouseAdProvider>(engine, *transport, cloud.ApplicationKey());
  engine.SetAds(ads_.get());
}

AdSetup::~AdSetup() { engine_.SetAds(nullptr); }

}  // namespace sky
