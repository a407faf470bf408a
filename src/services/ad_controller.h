#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/ad_service.h"
#include "platform/scene/component.h"

namespace sky {

// Ads and the carrot. In the menu: the chest on the Endless screen offers a rewarded ad (its
// explanation the first time), and watching it to the end stores the carrot, shown instead of
// the chest. Elsewhere: the menu and restart controls go through an interstitial in one visit
// out of three. A control tapped often enough sets "nonAd": from the next scene start on no ad
// loads or shows and every start grants the carrot.
class AdController : public Component {
 public:
  // The settings' keys of the two ad units and of the number of DisableAd calls.
  static constexpr const char* kRewardedIdSetting = "ads.rewardedID";
  static constexpr const char* kInterstitialIdSetting = "ads.interstitialID";
  static constexpr const char* kDisableAfterSetting = "ads.disableAfter";
  // Sets the interstitial's draw apart from the run's other random draws.
  static constexpr uint64_t kDrawStream = 0x61647331ull;

  void Describe(Fields& f) override;
  void Start() override;

  void ShowRewardedAd();
  void ShowInterstitialAd();
  void ShowInterstitialAd2();
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();
  void HandleOnInterstitialAdClosed();
  void DisableAd();

 private:
  void PrepareRewardedAd();
  void PrepareInterstitial();
  static void SetShown(SceneObject* obj, bool shown);
  bool InMenu() const;
  int32_t DrawForThisVisit() const;

  SceneObject* chestObj = nullptr;
  SceneObject* carrotObj = nullptr;
  SceneObject* rewardedTextObj = nullptr;
  SceneObject* cancelButtonObj = nullptr;
  SceneObject* billboardELObj = nullptr;

  std::string rewardedID;
  std::string interstitialID;
  std::unique_ptr<AdHandle> rewardedAd;
  std::unique_ptr<AdHandle> interstitialAd;
  int32_t random = 0;
  bool nonAd = false;
  bool hasCarrot = false;
  bool ruleRewarded = false;
  int32_t count = 0;
  int32_t disableAfter = 0;  // 0: DisableAd never switches ads off
};

}  // namespace sky
