/*
 * Builds a hidden tree of overlay objects once and plays ads in it. Make creates the objects and
 * binds the controls, Present fills them and restarts the clock, and Update advances that clock,
 * redraws the countdown and reveals the close control. The elapsed time measured against the
 * creative's length decides the bar, the text, the reward and when closing is offered. Results
 * leave through Post: earned when a rewarded ad reaches its end, closed when the ad is dismissed.
 */
#include "platform/ads/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/system/system_services.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/text.h"

namespace sky {

namespace {

using Json = nlohmann::json;
constexpr const char* kClassName = "AdOverlay";
constexpr const char* kWhere = "the ad overlay";

// The game's UI look: the dark panel of the menu's boards, gold titles, the plain button.
// The ad covers the game whole: a climb's clock that runs on behind it is not seen counting.
const Json kDim = {0.02, 0.03, 0.1, 1};
const Json kPanel = {0.12, 0.14, 0.3, 0.97};
const Json kGold = {1, 0.85, 0.35, 1};
const Json kInk = {0.23, 0.16, 0.23, 1};
const Json kPale = {0.75, 0.8, 1, 1};
const Json kTrack = {0.06, 0.07, 0.16, 1};
// Has to equal the track's width in Make, or a full bar would stop short of the track or overrun
// it.
constexpr float kProgressWidth = 860.0f;

SceneObject& Piece(Engine& engine, const std::string& name, SceneObject* parent, Vector2 position, Vector2 size) {
  SceneObject& o = engine.AddOverlayObject(name, parent);
  o.SetLocalPosition(position);
  o.AddPart(ScreenRect::Load({{"anchor", {0.5, 0.5}}, {"size", {size.x, size.y}}}, kWhere));
  return o;
}

void Label(SceneObject& o, const std::string& value, float size, const Json& colour, bool shadow = true) {
  o.AddPart(Text::Load({{"value", value}, {"size", size}, {"color", colour}, {"shadow", shadow}}, kWhere));
}

// The operation has to be one of the names registered in Describe, and Make calls this only after
// the component is on the root.
void Bind(SceneObject& control, SceneObject& root, const std::string& operation) {
  control.AddPart(Button::Load(Json::object(), kWhere));
  Binding b;
  b.text = root.Name() + "/" + kClassName + "." + operation;
  b.objectPath = root.Path();
  b.className = kClassName;
  b.operation = operation;
  b.object = &root;
  b.objectId = root.Id();
  // The overlay's controls are made after the engine placed them: they take hold of their
  // operation here, once the component is on the root.
  b.Hold();
  control.GetPart<Button>()->OnClick().push_back(std::move(b));
}

}  // namespace

AdOverlay& AdOverlay::Make(Engine& engine) {
  // Larger than any screen, so no press reaches the scene's controls around it.
  SceneObject& root = Piece(engine, "Ad Overlay", nullptr, {}, {4000, 4000});
  root.AddPart(ScreenRect::Load({{"anchor", {0.5, 0.5}}, {"size", {4000, 4000}}, {"fill", true}}, kWhere));
  root.AddPart(Image::Load({{"color", kDim}}, kWhere));
  SceneObject& card = Piece(engine, "Ad Card", &root, {0, -20}, {960, 1560});
  card.AddPart(Image::Load({{"color", kPanel}}, kWhere));
  Label(Piece(engine, "Ad Label", &card, {-380, 700}, {160, 70}), "広告", 40, kPale, false);

  Parts parts;
  parts.seconds = &Piece(engine, "Ad Seconds", &card, {0, 700}, {420, 70});
  Label(*parts.seconds, "", 40, kPale, false);
  parts.close = &Piece(engine, "Ad Close", &card, {400, 700}, {120, 120});
  parts.close->AddPart(Image::Load({{"image", "menu_ui:close"}}, kWhere));
  parts.title = &Piece(engine, "Ad Title", &card, {0, 540}, {900, 110});
  Label(*parts.title, "", 64, kGold);
  SceneObject& track = Piece(engine, "Ad Progress", &card, {0, 630}, {860, 14});
  track.AddPart(Image::Load({{"color", kTrack}}, kWhere));
  // Unlike the other pieces, the fill is anchored to its parent's left edge and starts with no
  // width; CountDown widens it.
  parts.progress = &engine.AddOverlayObject("Ad Progress Fill", &track);
  parts.progress->AddPart(ScreenRect::Load({{"anchor", {0, 0.5}}, {"size", {0, 14}}}, kWhere));
  parts.progress->AddPart(Image::Load({{"color", kGold}}, kWhere));
  Piece(engine, "Ad Frame", &card, {0, 100}, {780, 780}).AddPart(Image::Load({{"image", "ui:panel"}}, kWhere));
  parts.picture = &Piece(engine, "Ad Picture", &card, {0, 100}, {660, 660});
  parts.picture->AddPart(Image::Load(Json::object(), kWhere));
  parts.line = &Piece(engine, "Ad Text", &card, {0, -370}, {900, 160});
  Label(*parts.line, "", 44, {1, 1, 1, 1});
  SceneObject& open = Piece(engine, "Ad Open", &card, {0, -590}, {560, 150});
  open.AddPart(Image::Load({{"image", "menu_ui:plain"}}, kWhere));
  Label(Piece(engine, "Label", &open, {0, 8}, {540, 120}), "くわしく見る", 56, kInk, false);

  // A registry local to this call is enough to create the component, and the cast holds because
  // the class name is registered as AdOverlay here.
  ComponentRegistry own;
  own.Register<AdOverlay>(kClassName);
  auto& overlay = static_cast<AdOverlay&>(root.AddComponent(own.Create(kClassName, root)));
  overlay.parts = parts;
  Bind(*parts.close, root, "Close");
  Bind(*parts.picture, root, "Open");
  Bind(open, root, "Open");
  root.SetActive(false);
  return overlay;
}

void AdOverlay::Describe(Fields& f) {
  f.Operation("Close", [this] { Close(); });
  f.Operation("Open", [this] { Open(); });
}

void AdOverlay::Present(const AdCreative& shown, AdKind shownKind, Events shownEvents) {
  creative = shown;
  kind = shownKind;
  events = std::move(shownEvents);
  elapsed = 0.0;
  watched = false;
  parts.title->GetPart<Text>()->SetValue(creative.title);
  parts.line->GetPart<Text>()->SetValue(creative.text);
  parts.picture->GetPart<Image>()->SetPicture(creative.picture);
  parts.close->SetActive(false);
  Object().SetActive(true);
  // Drawn at once, so the bar and seconds of an earlier ad don't linger until the next Update. The
  // creative and the clock must be set before this.
  CountDown();
}

bool AdOverlay::Showing() const { return Object().ActiveSelf(); }

void AdOverlay::Update() {
  elapsed += DeltaTime();
  CountDown();
  OfferClose();
}

// With 5 seconds in total and 2 elapsed, the bar is 344 wide (0.4 of 860) and the text says 3. The
// division relies on a length above zero, which FromJson ensures.
void AdOverlay::CountDown() {
  const double left = creative.seconds - elapsed;
  const float done = static_cast<float>(std::clamp(elapsed / creative.seconds, 0.0, 1.0));
  parts.progress->GetPart<ScreenRect>()->SetSize({kProgressWidth * done, parts.progress->GetPart<ScreenRect>()->Size().y});
  // The fill is placed by its centre, so moving it by half its width keeps the left end still
  // while it grows.
  parts.progress->SetLocalPosition({kProgressWidth * done / 2, 0});
  // Once an interstitial can be closed, the seconds left would read as a wait that is over.
  const bool closable = kind != AdKind::Rewarded && elapsed >= CloseAfter();
  if (left > 0) {
    // Rounded up, so 2.1 seconds left reads 3 and the last second reads 1, not 0.
    parts.seconds->GetPart<Text>()->SetValue(closable ? std::string() : "あと " + std::to_string(static_cast<int>(std::ceil(left))) + " 秒");
    return;
  }
  parts.seconds->GetPart<Text>()->SetValue(kind == AdKind::Rewarded ? "ごほうびゲット！" : "");
  // Later frames come through here too; the flag keeps the reward from being posted again.
  if (watched) return;
  watched = true;
  if (kind == AdKind::Rewarded) Post(events.earned);
}

// Runs after CountDown in a frame, so a rewarded ad has posted its reward before its close control
// appears.
void AdOverlay::OfferClose() {
  if (!parts.close->ActiveSelf() && elapsed >= CloseAfter()) parts.close->SetActive(true);
}

// A 15-second interstitial can be closed after 3 seconds, a 2-second one after 2, a rewarded ad of
// 15 only after 15.
double AdOverlay::CloseAfter() const {
  if (kind == AdKind::Rewarded) return creative.seconds;
  return std::min<double>(kInterstitialCloseSeconds, creative.seconds);
}

// A second call finds the overlay hidden and returns, so closed is posted once per showing.
void AdOverlay::Close() {
  if (!Showing()) return;
  Object().SetActive(false);
  Post(events.closed);
  events = {};
}

// The ad stays up and its clock is untouched; an emptied address makes the tap do nothing.
void AdOverlay::Open() {
  if (Showing() && !creative.address.empty()) GetSystem().OpenAddress(creative.address);
}

// Either callback may be left unset; an empty one is skipped.
void AdOverlay::Post(const std::function<void()>& event) {
  if (event) GetEngine().Post(event);
}

}  // namespace sky
