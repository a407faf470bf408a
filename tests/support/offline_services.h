#pragma once
// What a test's engine reaches for leaderboards and ads when the test is not about them: a data
// store that is never reachable and house ads whose loads fail, as an offline game's are.
#include <memory>

#include "platform/ads/house_ad_provider.h"
#include "platform/cloud/data_store.h"
#include "platform/cloud/offline_transport.h"
#include "platform/scene/engine.h"

namespace sky::test {

class OfflineServices {
 public:
  explicit OfflineServices(Engine& engine)
      : engine_(engine),
        transport_([&engine](std::function<void()> work) { engine.Post(std::move(work)); }),
        store_(engine.GetPrefs(), transport_, ""),
        ads_(engine, transport_, "") {
    engine.SetCloud(&store_);
    engine.SetAds(&ads_);
  }
  ~OfflineServices() {
    engine_.SetAds(nullptr);
    engine_.SetCloud(nullptr);
  }
  OfflineServices(const OfflineServices&) = delete;
  OfflineServices& operator=(const OfflineServices&) = delete;

 private:
  Engine& engine_;
  OfflineTransport transport_;
  DataStore store_;
  HouseAdProvider ads_;
};

}  // namespace sky::test
