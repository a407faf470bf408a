#pragma once
#include <functional>
#include <string>

#include "platform/ads/ad_creative.h"
#include "platform/ads/ad_service.h"
#include "platform/scene/component.h"

namespace sky {

// A shown ad: a full-screen layer above the scene and its canvas (the engine's overlay layer,
// so it is drawn, dumped and clicked like any canvas object, and the scene under it gets no
// pointer). It counts the ad's seconds down; a rewarded ad earns its reward at its end and
// only then offers its close control, an interstitial offers it after a few seconds. A tap on
// the picture or on the button opens the ad's address with the system.
class AdOverlay : public Component {
 public:
  static constexpr double kInterstitialCloseSeconds = 3.0;

  // What the overlay tells the handle that showed it; both are posted to the next frame.
  struct Events {
    std::function<void()> earned;  // rewarded only
    std::function<void()> closed;
  };

  // Builds the overlay's objects (hidden) in the engine's overlay layer.
  static AdOverlay& Make(Engine& engine);

  void Describe(Fields& f) override;
  void Update() override;

  void Present(const AdCreative& creative, AdKind kind, Events events);
  bool Showing() const;
  // Closes the ad; before its end a rewarded ad earns nothing.
  void Close();
  // Opens the ad's address with the system.
  void Open();

 private:
  // Per-frame steps, in order.
  void CountDown();
  void OfferClose();

  double CloseAfter() const;
  void Post(const std::function<void()>& event);

  struct Parts {
    SceneObject* title = nullptr;
    SceneObject* picture = nullptr;
    SceneObject* line = nullptr;
    SceneObject* seconds = nullptr;
    SceneObject* close = nullptr;
    SceneObject* progress = nullptr;  // the share of the ad's length watched
  };
  Parts parts;
  AdCreative creative;
  AdKind kind = AdKind::Interstitial;
  Events events;
  double elapsed = 0.0;
  bool watched = false;
};

}  // namespace sky
