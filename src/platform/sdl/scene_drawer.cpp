#include "platform/sdl/scene_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/camera.h"
#include "platform/gfx/sprite.h"
#include "platform/sdl/canvas_painter.h"
#include "platform/sdl/font_finder.h"
#include "platform/sdl/screen_notice.h"
#include "platform/sdl/text_painter.h"
#include "platform/sdl/texture_cache.h"
#include "platform/ui/screen_rect.h"

namespace sky {

namespace {
constexpr const char* kMainCameraTag = "MainCamera";
constexpr const char* kSideSuffix = "_side";
constexpr SDL_Color kBesideShade{8, 10, 30, 56};
// The notice: a dark band across the lower part of the screen, in reference pixels.
constexpr float kNoticeTextSize = 44.0f;
constexpr float kNoticeHeight = 120.0f;
constexpr float kNoticeWidth = 900.0f;
constexpr float kNoticeCentreFromBottom = 360.0f;
// The mark: a small dark tag in the top left corner, in reference pixels.
constexpr float kMarkTextSize = 32.0f;
constexpr float kMarkWidth = 240.0f;
constexpr float kMarkHeight = 56.0f;
constexpr float kMarkMargin = 24.0f;

uint8_t Channel(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

bool Drawable(const SceneObject& o) { return !o.IsTemplate() && o.ActiveInHierarchy(); }

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
         outer.y + outer.h >= inner.y + inner.h;
}
// The opaque areas a frame's sprites are checked against: the few largest layers matter.
constexpr size_t kMaxCovers = 16;
// Draws between sweeps of the frames found for objects that have not been drawn since.
constexpr unsigned kForgetEvery = 600;
}  // namespace

SceneDrawer::SceneDrawer(SDL_Renderer* renderer, const std::filesystem::path& assetsDir, LogSink log)
    : renderer_(renderer),
      textures_(std::make_unique<TextureCache>(renderer, assetsDir / "sprites", std::move(log))),
      text_(std::make_unique<TextPainter>(renderer, FontFinder::Find(assetsDir))),
      canvas_(std::make_unique<CanvasPainter>(renderer, *textures_, *text_)) {
  const char* all = std::getenv("SKYHOP_DRAW_EVERYTHING");
  drawEverything_ = all && std::string(all) == "1";
}

SceneDrawer::~SceneDrawer() = default;

SceneObject* SceneDrawer::FindCamera(const Engine& engine) {
  for (SceneObject* o : engine.FindAllWithTag(kMainCameraTag))
    if (o->GetPart<Camera>()) return o;
  for (SceneObject* o : engine.AllObjects())
    if (o->GetPart<Camera>() && Drawable(*o)) return o;
  return nullptr;
}

void SceneDrawer::Draw(Engine& engine, int outputWidth, int outputHeight) {
  const Vector2 screen = engine.Config().screen;
  view_ = Letterbox::Fit(static_cast<float>(outputWidth), static_cast<float>(outputHeight), screen).Snapped();
  SDL_RenderSetViewport(renderer_, nullptr);
  // The world paints every pixel of the view; only bars beside it need clearing.
  const bool fills = view_.x <= 0 && view_.y <= 0 && view_.w >= static_cast<float>(outputWidth) &&
                     view_.h >= static_cast<float>(outputHeight) && FindCamera(engine);
  if (drawEverything_ || !fills) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect viewport{static_cast<int>(view_.x), static_cast<int>(view_.y),
                          static_cast<int>(view_.w), static_cast<int>(view_.h)};
  SDL_RenderSetViewport(renderer_, &viewport);
  const PixelRect stage = ScreenRect::Stage(screen);
  const float k = screen.x > 0 ? view_.w / screen.x : 1.0f;
  const long left = std::lround(stage.x * k);
  stage_ = {static_cast<int>(left), 0, static_cast<int>(std::lround((stage.x + stage.w) * k) - left),
            static_cast<int>(view_.h)};
  DrawWorld(engine);
  DrawBeside();
  canvas_->Begin(screen, view_.w, engine.Time());
  DrawCanvas(engine);
  ClipTo(true);
  DrawNotice();
  DrawMark();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderSetViewport(renderer_, nullptr);
  text_->EndFrame();
}

const SpriteFrame* SceneDrawer::SideFrame(const std::string& image, const SpriteFrame& frame) {
  // Looked up in the sheet directly: most scenery has no side frame, which is no error.
  const auto colon = image.find(':');
  if (colon == std::string::npos) return nullptr;
  const PixelSheet* sheet = textures_->Sheet(image.substr(0, colon));
  const std::string name = image.substr(colon + 1) + kSideSuffix;
  if (!sheet || !sheet->Find(name)) return nullptr;
  const SpriteFrame* side = textures_->Frame(image + kSideSuffix);
  return side && side->width == frame.width && side->height == frame.height ? side : nullptr;
}

void SceneDrawer::DrawBeside() {
  // The scenery beside the stage is a shade darker, so a figure cut at the stage's side reads
  // as passing behind its frame.
  if (stage_.x <= 0) return;
  ClipTo(true);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, kBesideShade.r, kBesideShade.g, kBesideShade.b, kBesideShade.a);
  const SDL_Rect left{0, 0, stage_.x, stage_.h};
  const SDL_Rect right{stage_.x + stage_.w, 0, static_cast<int>(view_.w) - stage_.x - stage_.w, stage_.h};
  SDL_RenderFillRect(renderer_, &left);
  SDL_RenderFillRect(renderer_, &right);
}

void SceneDrawer::ClipTo(bool whole) {
  const SDL_Rect all{0, 0, static_cast<int>(view_.w), static_cast<int>(view_.h)};
  SDL_RenderSetClipRect(renderer_, whole ? &all : &stage_);
}

SceneDrawer::Found& SceneDrawer::FoundFor(const SceneObject& object) {
  Found& found = found_[object.Id()];
  found.draw = draws_;
  const std::string& image = object.GetPart<Sprite>()->Image();
  if (found.image != image) {
    found.image = image;
    found.frame = textures_->Frame(image);
    found.side = nullptr;
    found.sideFound = false;
  }
  return found;
}

void SceneDrawer::ForgetUnused() {
  if (++draws_ % kForgetEvery != 0) return;
  std::erase_if(found_, [this](const auto& entry) { return entry.second.draw + kForgetEvery < draws_; });
}

void SceneDrawer::DrawWorld(Engine& engine) {
  spritesDrawn_ = 0;
  ForgetUnused();
  const SceneObject* cameraObject = FindCamera(engine);
  if (!cameraObject) return;
  const Camera& camera = *cameraObject->GetPart<Camera>();
  std::vector<Placed> placed;
  if (camera.Height() > 0) {
    // Culled to the view first: only what shows is sorted.
    const float pixelsPerUnit = view_.h / camera.Height();
    Placed p;
    for (const SceneObject* o : engine.AllObjects())
      if (o->GetPart<Sprite>() && !o->GetPart<ScreenRect>() && Drawable(*o) && Place(*o, cameraObject->Position(), pixelsPerUnit, p))
        placed.push_back(p);
    // Higher order in front; equal orders keep scene order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.order < b.order; });
  }
  // From the front back: what lies wholly under opaque sprites drawn later is never seen.
  std::vector<bool> shown(placed.size(), true);
  std::vector<SDL_Rect> covered;
  const SDL_Rect all{0, 0, static_cast<int>(view_.w), static_cast<int>(view_.h)};
  auto hidden = [&covered](const SDL_Rect& r) {
    return std::any_of(covered.begin(), covered.end(), [&r](const SDL_Rect& c) { return Contains(c, r); });
  };
  if (!drawEverything_) {
    for (size_t i = placed.size(); i-- > 0;) {
      const SDL_Rect area = Area(placed[i]);
      if (area.w <= 0 || area.h <= 0 || hidden(area)) {
        shown[i] = false;
        continue;
      }
      if (Opaque(placed[i]) && covered.size() < kMaxCovers) covered.push_back(area);
    }
  }
  if (drawEverything_ || !hidden(all)) {
    const Color bg = camera.Background();
    SDL_SetRenderDrawColor(renderer_, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
    SDL_RenderFillRect(renderer_, &all);
  }
  for (size_t i = 0; i < placed.size(); ++i)
    if (shown[i]) DrawPlaced(placed[i]);
  spritesDrawn_ = static_cast<int>(std::count(shown.begin(), shown.end(), true));
}

bool SceneDrawer::Place(const SceneObject& object, Vector2 cameraPosition, float pixelsPerUnit, Placed& out) {
  const Sprite& sprite = *object.GetPart<Sprite>();
  if (sprite.Image().empty()) return false;
  const Color c = sprite.GetColor();
  out.colour = {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
  if (out.colour.a == 0 && !drawEverything_) return false;
  Found& found = FoundFor(object);
  const SpriteFrame* frame = found.frame;
  if (!frame || frame->pixelsPerUnit <= 0) return false;
  const Vector2 scale = object.Scale();
  const Vector2 position = object.Position();
  // A negative scale mirrors like flipX; either way the art turns about its pivot.
  const bool flipX = sprite.FlipX() != (scale.x < 0);
  const bool flipY = scale.y < 0;
  const float xUnit = std::fabs(scale.x) / static_cast<float>(frame->pixelsPerUnit);
  const float yUnit = std::fabs(scale.y) / static_cast<float>(frame->pixelsPerUnit);
  const float pivotX = flipX ? static_cast<float>(frame->width) - frame->pivotX : frame->pivotX;
  const float pivotY = flipY ? static_cast<float>(frame->height) - frame->pivotY : frame->pivotY;
  const float left = position.x - pivotX * xUnit;
  const float top = position.y + pivotY * yUnit;
  const float x0 = (left - cameraPosition.x) * pixelsPerUnit + view_.w * 0.5f;
  const float y0 = view_.h * 0.5f - (top - cameraPosition.y) * pixelsPerUnit;
  const float x1 = x0 + static_cast<float>(frame->width) * xUnit * pixelsPerUnit;
  const float y1 = y0 + static_cast<float>(frame->height) * yUnit * pixelsPerUnit;
  if (y1 < 0 || y0 > view_.h) return false;
  // Whole-pixel edges keep every art pixel the same size within a frame and neighbours seamless.
  SDL_Rect dst{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
               static_cast<int>(std::lround(x1) - std::lround(x0)),
               static_cast<int>(std::lround(y1) - std::lround(y0))};
  const bool repeat = sprite.RepeatX() && dst.w > 0;
  int copies = 1;
  const int placedX = dst.x;
  // The copies beside the placed picture show its "_side" frame when the sheet has one: a sky
  // repeats its stars but not its moon.
  if (repeat && !found.sideFound) {
    found.side = SideFrame(sprite.Image(), *frame);
    found.sideFound = true;
  }
  const SpriteFrame* side = repeat ? found.side : nullptr;
  if (repeat) {
    // Copies a whole number of picture widths apart, from the view's left edge to its right.
    dst.x %= dst.w;
    if (dst.x > 0) dst.x -= dst.w;
    copies = (static_cast<int>(view_.w) - dst.x + dst.w - 1) / dst.w;
  } else if (x1 < 0 || x0 > view_.w) {
    return false;
  }
  out.frame = frame;
  out.side = side;
  out.dst = dst;
  out.copies = copies;
  out.placedX = placedX;
  out.repeat = repeat;
  out.order = sprite.Order();
  out.flip = static_cast<SDL_RendererFlip>((flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0));
  return true;
}

SDL_Rect SceneDrawer::Area(const Placed& p) const {
  const SDL_Rect all{0, 0, static_cast<int>(view_.w), static_cast<int>(view_.h)};
  // Repeated copies run from the view's left edge to its right; anything else is cut to the stage.
  const SDL_Rect reach = p.repeat ? SDL_Rect{0, p.dst.y, all.w, p.dst.h} : p.dst;
  SDL_Rect in{}, out{};
  if (!SDL_IntersectRect(&reach, p.repeat ? &all : &stage_, &in) || !SDL_IntersectRect(&in, &all, &out))
    return {};
  return out;
}

bool SceneDrawer::Opaque(const Placed& p) {
  return p.colour.a == 255 && p.frame->opaque && (!p.side || p.side->opaque);
}

void SceneDrawer::DrawPlaced(const Placed& p) {
  ClipTo(p.repeat);
  for (const SpriteFrame* f : {p.frame, p.side}) {
    if (!f) continue;
    SDL_SetTextureColorMod(f->texture, p.colour.r, p.colour.g, p.colour.b);
    SDL_SetTextureAlphaMod(f->texture, p.colour.a);
  }
  // Opaque art at full opacity replaces what is under it whatever the blending, and copying
  // without blending spares reading the pixels under it.
  const bool copy = !drawEverything_ && p.colour.a == 255;
  SDL_Rect dst = p.dst;
  for (int i = 0; i < p.copies; ++i, dst.x += dst.w) {
    const SpriteFrame& f = p.side && dst.x != p.placedX ? *p.side : *p.frame;
    const bool plain = copy && f.opaque;
    if (plain) SDL_SetTextureBlendMode(f.texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopyEx(renderer_, f.texture, nullptr, &dst, 0.0, nullptr, p.flip);
    if (plain) SDL_SetTextureBlendMode(f.texture, SDL_BLENDMODE_BLEND);
  }
}

void SceneDrawer::DrawCanvas(Engine& engine) {
  const SceneObject* focused = engine.FocusedField();
  for (SceneObject* o : engine.AllObjects()) {
    if (!o->GetPart<ScreenRect>() || !Drawable(*o)) continue;
    ClipTo(o->GetPart<ScreenRect>()->Fill());
    canvas_->Draw(*o, o == focused, composition_);
  }
}

void SceneDrawer::DrawMark() {
  if (mark_.empty()) return;
  const float s = canvas_->ReferenceScale();
  const SDL_FRect tag{kMarkMargin * s, kMarkMargin * s, kMarkWidth * s, kMarkHeight * s};
  canvas_->Fill(tag, {20, 20, 28, 170});
  TextStyle style;
  style.pixelSize = static_cast<int>(std::lround(kMarkTextSize * s));
  style.color = Color{1, 0.85f, 0.3f, 1};
  text_->Draw(mark_, tag, style);
}

void SceneDrawer::DrawNotice() {
  if (!notice_) return;
  const float opacity = notice_->Opacity();
  if (opacity <= 0) return;
  const float s = canvas_->ReferenceScale();
  const SDL_FRect band{(view_.w - kNoticeWidth * s) * 0.5f,
                       view_.h - (kNoticeCentreFromBottom + kNoticeHeight * 0.5f) * s,
                       kNoticeWidth * s, kNoticeHeight * s};
  canvas_->Fill(band, {20, 20, 28, Channel(0.85f * opacity)});
  TextStyle style;
  style.pixelSize = static_cast<int>(std::lround(kNoticeTextSize * s));
  style.color = Color{1, 1, 1, opacity};
  text_->Draw(notice_->Text(), band, style);
}

}  // namespace sky
