#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_creative.h"
#include "platform/ads/ad_service.h"

namespace sky {

class HouseAdProvider;

// The handle of one ad unit of the house-ad provider. A load that fails or finds no ad leaves
// it unloaded (the reason goes to the debug log); showing uses the loaded creative up.
class HouseAd : public AdHandle {
 public:
  HouseAd(HouseAdProvider& provider, AdKind kind, std::string unitId);

  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override { return creative_.has_value(); }
  void Show() override;
  AdKind Kind() const override { return kind_; }

 private:
  HouseAdProvider& provider_;
  AdKind kind_;
  std::string unitId_;
  bool loading_ = false;
  std::optional<AdCreative> creative_;
  // Answers and notifications that arrive after the handle is gone find this expired.
  std::shared_ptr<HouseAd*> self_ = std::make_shared<HouseAd*>(this);
};

}  // namespace sky
