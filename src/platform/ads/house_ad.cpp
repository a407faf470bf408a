/*
 * Loads one creative at a time through the provider and hands it to the full-screen overlay.
 * Answers come back later through callbacks that hold self_ weakly and do nothing once the handle
 * is gone. The provider is held by reference, so it must outlive its handles.
 */
#include "platform/ads/house_ad.h"

#include "platform/ads/house_ad_provider.h"
#include "platform/scene/engine.h"

namespace sky {

HouseAd::HouseAd(HouseAdProvider& provider, AdKind kind, std::string unitId)
    : provider_(provider), kind_(kind), unitId_(std::move(unitId)) {}

void HouseAd::LoadAd(const AdRequest&) {
  // A failed load clears loading_, so a later call asks again; a creative still waiting to be
  // shown is never replaced.
  if (loading_ || creative_) return;
  loading_ = true;
  std::weak_ptr<HouseAd*> self = self_;
  provider_.Fetch(unitId_, [self](std::optional<AdCreative> creative, const std::string& why) {
    const auto alive = self.lock();
    if (!alive) return;
    HouseAd& ad = **alive;
    ad.loading_ = false;
    ad.creative_ = std::move(creative);
    if (!ad.creative_) ad.provider_.GetEngine().GetLog().Log("ad: load failed: " + why);
  });
}

void HouseAd::Show() {
  if (!creative_) return;
  std::weak_ptr<HouseAd*> self = self_;
  // A copy of the subscriber is called, so a handler may replace or drop this handle.
  AdOverlay::Events events{
      [self] {
        const auto alive = self.lock();
        if (!alive || !(*alive)->earned_) return;
        auto earned = (*alive)->earned_;
        earned(AdReward{});
      },
      [self] {
        const auto alive = self.lock();
        if (!alive || !(*alive)->closed_) return;
        auto closed = (*alive)->closed_;
        closed();
      }};
  if (kind_ != AdKind::Rewarded) events.earned = nullptr;
  // A refused ad stays loaded, so Show can be called again once the screen is free.
  if (provider_.Present(*creative_, kind_, std::move(events))) creative_.reset();
}

}  // namespace sky
