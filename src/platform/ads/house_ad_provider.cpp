/*
 * Fetches creatives for ad units with an HTTP GET and puts them on the engine's overlay. The
 * handles made here keep a reference back to this object: their loads come in through Fetch and
 * their shows through Present. Fetch reports either a creative or a reason, while Present takes on
 * one ad at a time and tells the caller whether it did.
 */
#include "platform/ads/house_ad_provider.h"

#include "platform/ads/house_ad.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/scene/engine.h"
#include "protocol/cloud_api.h"

namespace sky {

namespace {

// Unit identifiers are letters, digits, '-' and '_' (checked by the server too); anything
// else could change the path, so such a unit is never asked for.
bool PlainUnitId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  // Reading as unsigned char matters: std::isalnum is undefined for the negative values a plain
  // char can hold.
  for (unsigned char c : id)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

HouseAdProvider::HouseAdProvider(Engine& engine, CloudTransport& transport, std::string applicationKey)
    : engine_(engine), transport_(transport), applicationKey_(std::move(applicationKey)) {}

std::unique_ptr<AdHandle> HouseAdProvider::MakeRewardedAd(const std::string& unitId) {
  return std::make_unique<HouseAd>(*this, AdKind::Rewarded, unitId);
}

std::unique_ptr<AdHandle> HouseAdProvider::MakeInterstitialAd(const std::string& unitId) {
  return std::make_unique<HouseAd>(*this, AdKind::Interstitial, unitId);
}

void HouseAdProvider::Fetch(const std::string& unitId, Fetched done) {
  if (!PlainUnitId(unitId)) {
    // Posted rather than called at once, so the callback does not run inside the caller's own
    // LoadAd.
    engine_.Post([done = std::move(done)] { done(std::nullopt, "no usable ad unit identifier in the settings"); });
    return;
  }
  CloudCall call{"GET", cloud_api::AdPath(unitId), "", {{cloud_api::kApplicationKeyHeader, applicationKey_}}};
  transport_.Send(std::move(call), [done = std::move(done)](CloudAnswer answer) {
    // With exceptions off, a body that is not JSON becomes a discarded value, for which
    // is_object() is false; an HTML error page with status 502 thus ends as "status 502".
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status == 0) return done(std::nullopt, "no answer");
    if (answer.status != 200) {
      const int code = body.is_object() ? body.value("code", 0) : 0;
      return done(std::nullopt, code == cloud_api::codes::kNoFill           ? "no ad to show"
                                : code == cloud_api::codes::kUnknownAdUnit ? "the store knows no such ad unit"
                                                           : "status " + std::to_string(answer.status));
    }
    std::optional<AdCreative> creative =
        body.is_object() && body.contains("creative") ? AdCreative::FromJson(body["creative"]) : std::nullopt;
    if (!creative) return done(std::nullopt, "a broken creative");
    done(std::move(creative), "");
  });
}

bool HouseAdProvider::Present(const AdCreative& creative, AdKind kind, AdOverlay::Events events) {
  if (!overlay_) overlay_ = &AdOverlay::Make(engine_);
  // Tested before events is handed over, so a refusal changes nothing on the screen.
  if (overlay_->Showing()) return false;
  overlay_->Present(creative, kind, std::move(events));
  return true;
}

}  // namespace sky
