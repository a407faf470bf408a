#pragma once
#include <functional>
#include <memory>
#include <string>

namespace sky {

enum class AdKind { Rewarded, Interstitial };

// A plain ad request: no targeting, no options.
struct AdRequest {};

// What watching a rewarded ad to its end earns.
struct AdReward {
  int amount = 1;
};

// One ad unit's handle: load a request into it, ask whether it holds a loaded ad, show it.
// A shown ad is used up (no longer loaded). Its notifications reach the subscribers on the
// main thread at the start of a frame, and never after the handle is gone.
class AdHandle {
 public:
  virtual ~AdHandle() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual AdKind Kind() const = 0;

  void OnAdClosed(std::function<void()> handler) { closed_ = std::move(handler); }
  // Rewarded ads only: the ad was watched to its end.
  void OnUserEarnedReward(std::function<void(const AdReward&)> handler) { earned_ = std::move(handler); }

 protected:
  std::function<void()> closed_;
  std::function<void(const AdReward&)> earned_;
};

// Makes the handles of ad units; the unit identifiers come from the settings.
class AdService {
 public:
  virtual ~AdService() = default;
  virtual std::unique_ptr<AdHandle> MakeRewardedAd(const std::string& unitId) = 0;
  virtual std::unique_ptr<AdHandle> MakeInterstitialAd(const std::string& unitId) = 0;
};

}  // namespace sky
