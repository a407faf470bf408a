/*
 * Runs the menu's rewarded ad and the other scenes' interstitial, and keeps the carrot and the
 * ad-free flag in the preferences. Start reads the settings and flags, then prepares one of the
 * two ads depending on the scene, so the other handle stays null. Taps enter through the Show
 * methods, and the ads' callbacks lead to the Handle methods. The preferences carry state from
 * scene to scene, while the members hold this visit's copy.
 */
#include "services/ad_controller.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/base/random.h"
#include "platform/base/settings.h"
#include "platform/prefs/prefs.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

void AdController::Describe(Fields& f) {
  f.Object("chestObj", chestObj);
  f.Object("carrotObj", carrotObj);
  f.Object("rewardedTextObj", rewardedTextObj);
  f.Object("cancelButtonObj", cancelButtonObj);
  f.Object("billboardELObj", billboardELObj);
  f.Operation("ShowRewardedAd", [this] { ShowRewardedAd(); });
  f.Operation("ShowInterstitialAd", [this] { ShowInterstitialAd(); });
  f.Operation("ShowInterstitialAd2", [this] { ShowInterstitialAd2(); });
  f.Operation("HandleUserEarnedReward", [this] { HandleUserEarnedReward(); });
  f.Operation("HandleRewardedAdClosed", [this] { HandleRewardedAdClosed(); });
  f.Operation("HandleOnInterstitialAdClosed", [this] { HandleOnInterstitialAdClosed(); });
  f.Operation("DisableAd", [this] { DisableAd(); });
}

void AdController::Start() {
  rewardedID = GetSettings().GetOr(kRewardedIdSetting);
  interstitialID = GetSettings().GetOr(kInterstitialIdSetting);
  const std::string limit = GetSettings().GetOr(kDisableAfterSetting);
  try {
    // An empty or negative limit ends as 0, which keeps DisableAd from writing its flag. std::stoi
    // throws on text without a leading number and on overflow, and disableAfter then stays 0 as
    // well.
    disableAfter = limit.empty() ? 0 : std::max(0, std::stoi(limit));
  } catch (const std::exception&) {
    Log("ads: " + std::string(kDisableAfterSetting) + " is not a whole number; ads cannot be switched off");
  }

  random = DrawForThisVisit();
  nonAd = GetPrefs().GetBool(keys::kNonAd, false);
  if (nonAd) {
    // Stored before hasCarrot is read below, so an ad-free start in the menu finds the carrot
    // already owned.
    GetPrefs().SetBool(keys::kHasCarrot, true);
    if (InMenu()) {
      SetShown(carrotObj, true);
      SetShown(chestObj, false);
    }
  }
  if (!InMenu()) {
    PrepareInterstitial();
    return;
  }
  PrepareRewardedAd();
  hasCarrot = GetPrefs().GetBool(keys::kHasCarrot, false);
  if (hasCarrot && !nonAd) SetShown(carrotObj, true);
  if (!hasCarrot && !nonAd) SetShown(chestObj, true);
  ruleRewarded = GetPrefs().GetBool(keys::kRuleRW, false);
}

void AdController::PrepareRewardedAd() {
  rewardedAd = GetEngine().GetAds().MakeRewardedAd(rewardedID);
  if (nonAd) return;
  rewardedAd->LoadAd(AdRequest{});
  rewardedAd->OnUserEarnedReward([this](const AdReward&) { HandleUserEarnedReward(); });
  rewardedAd->OnAdClosed([this] { HandleRewardedAdClosed(); });
}

void AdController::PrepareInterstitial() {
  interstitialAd = GetEngine().GetAds().MakeInterstitialAd(interstitialID);
  if (nonAd) return;
  interstitialAd->LoadAd(AdRequest{});
  interstitialAd->OnAdClosed([this] { HandleOnInterstitialAdClosed(); });
}

void AdController::ShowRewardedAd() {
  // The first tap is spent on the explanation; the stored flag lets later taps, in later visits
  // too, go on to the ad.
  if (!ruleRewarded) {
    SetShown(rewardedTextObj, true);
    SetShown(cancelButtonObj, false);
    SetShown(billboardELObj, false);
    ruleRewarded = true;
    GetPrefs().SetBool(keys::kRuleRW, true);
    return;
  }
  // Read again because the preference may have changed since Start; a player who has the carrot
  // gets no ad.
  hasCarrot = GetPrefs().GetBool(keys::kHasCarrot, false);
  if (rewardedAd && rewardedAd->IsLoaded() && !hasCarrot && !nonAd) rewardedAd->Show();
}

void AdController::HandleUserEarnedReward() {
  GetPrefs().SetBool(keys::kHasCarrot, true);
  hasCarrot = true;
  SetShown(carrotObj, true);
  SetShown(chestObj, false);
}

void AdController::HandleRewardedAdClosed() {
  if (!rewardedAd || !rewardedAd->IsLoaded()) PrepareRewardedAd();
}

void AdController::ShowInterstitialAd() {
  // Only a draw of 0 can lead to an ad. Whatever rules the ad out, the menu loads at once, so the
  // control still works.
  if (random != 0 || !interstitialAd || !interstitialAd->IsLoaded() || nonAd) {
    LoadScene(names::kMenuScene);
    return;
  }
  interstitialAd->Show();
}

void AdController::ShowInterstitialAd2() {
  if (random == 0 && interstitialAd && interstitialAd->IsLoaded() && !nonAd) {
    interstitialAd->Show();
    return;
  }
  LoadScene(ActiveSceneName());
}

void AdController::HandleOnInterstitialAdClosed() {
  if (!interstitialAd || !interstitialAd->IsLoaded()) LoadScene(names::kMenuScene);
}

void AdController::DisableAd() {
  ++count;
  // With a limit of 5, the sixth call on this instance writes the flag. nonAd is left as it is, so
  // the current visit keeps its ads and the next Start picks the flag up.
  if (disableAfter > 0 && count > disableAfter) GetPrefs().SetBool(keys::kNonAd, true);
}

// A stream of its own, seeded by the run's seed and the number of scene loads so far: each
// visit draws afresh, a seed replays the same draws, and whether ads run leaves the game's own
// draws (platforms, enemies) of a seeded run as they were.
int32_t AdController::DrawForThisVisit() const {
  const uint64_t visit = GetEngine().Loads().size();
  return Random(GetEngine().Config().seed ^ (kDrawStream + 0x9E3779B97F4A7C15ull * visit)).Range(0, 3);
}

bool AdController::InMenu() const { return ActiveSceneName() == names::kMenuScene; }

void AdController::SetShown(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace sky
