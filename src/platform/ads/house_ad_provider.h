#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_creative.h"
#include "platform/ads/ad_overlay.h"
#include "platform/ads/ad_service.h"

namespace sky {

class CloudTransport;
class Engine;

// Serves our own ads: each load asks the data store server for the unit's next creative
// (GET /1/ads/UNIT), and a shown ad is the engine's full-screen overlay. Main thread only.
class HouseAdProvider : public AdService {
 public:
  HouseAdProvider(Engine& engine, CloudTransport& transport, std::string applicationKey);

  std::unique_ptr<AdHandle> MakeRewardedAd(const std::string& unitId) override;
  std::unique_ptr<AdHandle> MakeInterstitialAd(const std::string& unitId) override;

  // `done` gets the creative, or nothing and why (in the next frames, on the main thread).
  using Fetched = std::function<void(std::optional<AdCreative> creative, const std::string& why)>;
  void Fetch(const std::string& unitId, Fetched done);
  // False while another ad is on the screen.
  bool Present(const AdCreative& creative, AdKind kind, AdOverlay::Events events);
  Engine& GetEngine() { return engine_; }

 private:
  Engine& engine_;
  CloudTransport& transport_;
  std::string applicationKey_;
  AdOverlay* overlay_ = nullptr;  // made at the first show; the engine's overlay layer owns it
};

}  // namespace sky
