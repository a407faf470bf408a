// The game's own set-up: the first window on a machine hosts the data store on first use (a
// skyhop-cloud of its own), and that store serves the project's ads as the simulator's does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "harness/pg_cluster.h"
#include "../support/engine_harness.h"
#include "app/ad_setup.h"
#include "app/cloud_setup.h"
#include "platform/ads/ad_service.h"
#include "platform/base/settings.h"
#include "platform/cloud/http_transport.h"

namespace sky::test {
namespace {

TEST(HostedStoreAds, AGameThatHostsTheStoreLoadsItsAds) {
  setenv("SKYHOP_CLOUD_PROGRAM", SKYHOP_CLOUD, 1);  // the test program has no skyhop-cloud beside it
  EngineHarness h("hostedads");
  h.WriteScene("Empty", R"({"objects": []})");
  const std::filesystem::path settings = h.Dir() / "settings.json";
  std::ofstream(settings) << R"({"cloud": {"applicationKey": "hosted-test-key"}})";
  EngineConfig config = h.Config();
  config.settings = Settings::Load(settings);
  Engine& engine = h.Start(config, "Empty");
  const std::string address = "http://127.0.0.1:" + std::to_string(FreePort());
  {
    CloudSetup cloud(engine, CloudSetup::Where::Address, h.Dir() / "store", address);
    AdSetup ads(engine, cloud);
    for (const auto& [unit, kind] : {std::pair{"skyhop-rewarded-dev", AdKind::Rewarded},
                                     std::pair{"skyhop-interstitial-dev", AdKind::Interstitial}}) {
      std::unique_ptr<AdHandle> ad = kind == AdKind::Rewarded ? engine.GetAds().MakeRewardedAd(unit)
                                                              : engine.GetAds().MakeInterstitialAd(unit);
      ad->LoadAd({});
      for (int i = 0; i < 500 && !ad->IsLoaded(); ++i) {
        h.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(ad->IsLoaded()) << unit << ": " << testing::PrintToString(engine.GetLog().Lines());
    }
    EXPECT_TRUE(cloud.Hosting());
  }
  // The store the game started goes with it.
  EXPECT_FALSE(HttpTransport::Answers(address, 500));
}

}  // namespace
}  // namespace sky::test
