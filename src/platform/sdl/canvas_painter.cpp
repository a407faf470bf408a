#include "platform/sdl/canvas_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/base/utf8_text.h"
#include "platform/scene/scene_object.h"
#include "platform/sdl/text_painter.h"
#include "platform/sdl/texture_cache.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace sky {

namespace {
constexpr float kPressedShade = 0.78f;     // a pressed button without a pressed frame darkens
constexpr float kDisabledOpacity = 0.5f;   // a button that cannot be pressed fades
constexpr float kTrackHeight = 0.35f;      // of the slider's height
constexpr float kFieldPadding = 0.2f;      // of the field's height, left and right
constexpr float kFieldTextSize = 0.5f;     // of the field's height, when it has no text part
constexpr float kEffectDistance = 3.0f;    // reference pixels of text shadow and outline
constexpr float kCaretWidth = 4.0f;        // reference pixels
constexpr double kCaretBlink = 0.5;        // seconds on, then off
constexpr Color kFieldTextColour{0.12f, 0.12f, 0.16f, 1.0f};
constexpr Color kPlaceholderColour{0.45f, 0.45f, 0.5f, 0.8f};
constexpr Color kFullCountColour{0.85f, 0.3f, 0.25f, 1.0f};
constexpr float kCountTextSize = 0.32f;     // of the field's height

uint8_t Channel(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }
SDL_Rect Snap(const SDL_FRect& r) {
  const int left = static_cast<int>(std::lround(r.x));
  const int top = static_cast<int>(std::lround(r.y));
  return {left, top, static_cast<int>(std::lround(r.x + r.w)) - left,
          static_cast<int>(std::lround(r.y + r.h)) - top};
}
bool IsUiPicture(const std::string& image) {
  return image.substr(0, image.find(':')) == CanvasPainter::kUiSheet;
}
}  // namespace

CanvasPainter::CanvasPainter(SDL_Renderer* renderer, TextureCache& textures, TextPainter& text)
    : renderer_(renderer), textures_(textures), text_(text) {}

void CanvasPainter::Begin(Vector2 screen, float viewWidth, double time) {
  screen_ = screen;
  viewScale_ = screen.x > 0 ? viewWidth / screen.x : 1.0f;
  referenceScale_ = ScreenRect::CanvasScale(screen) * viewScale_;
  time_ = time;
}

SDL_FRect CanvasPainter::ToView(const PixelRect& r) const {
  // Screen rectangles have their origin at the bottom left; the renderer's is at the top left.
  return {r.x * viewScale_, (screen_.y - r.y - r.h) * viewScale_, r.w * viewScale_, r.h * viewScale_};
}

void CanvasPainter::Draw(const SceneObject& object, bool focused, const std::string& composition) {
  const SDL_FRect box = ToView(ScreenRect::Resolve(object, screen_));
  if (box.w <= 0 || box.h <= 0) return;
  if (object.GetPart<Button>()) DrawButtonLook(object, box);
  else if (object.GetPart<Image>()) DrawImage(object, box);
  if (object.GetPart<Slider>()) DrawSlider(object, box);
  if (object.GetPart<InputField>()) DrawField(object, box, focused, composition);
  else if (object.GetPart<Text>()) DrawText(object, box);
}

void CanvasPainter::Fill(const SDL_FRect& box, SDL_Color colour) {
  if (colour.a == 0) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
  const SDL_Rect r = Snap(box);
  SDL_RenderFillRect(renderer_, &r);
}

void CanvasPainter::DrawPicture(const std::string& image, const SDL_FRect& box, SDL_Color tint) {
  const SpriteFrame* frame = textures_.Frame(image);
  if (!frame || tint.a == 0) return;
  SDL_SetTextureColorMod(frame->texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(frame->texture, tint.a);
  if (IsUiPicture(image)) {
    NineSlice(*frame, box);
    return;
  }
  const SDL_Rect dst = Snap(box);
  SDL_RenderCopy(renderer_, frame->texture, nullptr, &dst);
}

void CanvasPainter::NineSlice(const SpriteFrame& frame, const SDL_FRect& box) {
  // The outer third of the art on each side is border: drawn at the ui art scale, never
  // stretched, so panels of any size keep the same crisp edges.
  const int bx = frame.width / 3;
  const int by = frame.height / 3;
  const float art = std::max(1.0f, std::round(kUiArtPixel * referenceScale_));
  const float cw = std::min(static_cast<float>(bx) * art, box.w * 0.5f);
  const float ch = std::min(static_cast<float>(by) * art, box.h * 0.5f);
  const int srcX[4] = {0, bx, frame.width - bx, frame.width};
  const int srcY[4] = {0, by, frame.height - by, frame.height};
  const float dstX[4] = {box.x, box.x + cw, box.x + box.w - cw, box.x + box.w};
  const float dstY[4] = {box.y, box.y + ch, box.y + box.h - ch, box.y + box.h};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const SDL_Rect src{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
      const SDL_Rect dst = Snap({dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]});
      if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
      SDL_RenderCopy(renderer_, frame.texture, &src, &dst);
    }
  }
}

void CanvasPainter::DrawImage(const SceneObject& object, const SDL_FRect& box) {
  const SDL_Color colour = ToSdl(object.GetPart<Image>()->GetColor());
  if (object.GetPart<Image>()->Picture().empty()) Fill(box, colour);
  else DrawPicture(object.GetPart<Image>()->Picture(), box, colour);
}

std::string CanvasPainter::PressedPicture(const std::string& picture) {
  // Looked up in the sheet directly: a sheet without a pressed frame is normal, not an error.
  const auto colon = picture.find(':');
  if (colon == std::string::npos) return {};
  const PixelSheet* sheet = textures_.Sheet(picture.substr(0, colon));
  const std::string pressed = picture + kPressedSuffix;
  return sheet && sheet->Find(std::string_view(pressed).substr(colon + 1)) ? pressed : std::string();
}

SDL_Color CanvasPainter::ButtonTint(const SceneObject& object, SDL_Color base,
                                    bool hasPressedFrame) const {
  if (object.GetPart<Button>()->Pressed() && !hasPressedFrame) {
    base.r = static_cast<uint8_t>(base.r * kPressedShade);
    base.g = static_cast<uint8_t>(base.g * kPressedShade);
    base.b = static_cast<uint8_t>(base.b * kPressedShade);
  }
  if (!object.GetPart<Button>()->Interactable()) base.a = static_cast<uint8_t>(base.a * kDisabledOpacity);
  return base;
}

void CanvasPainter::DrawButtonLook(const SceneObject& object, const SDL_FRect& box) {
  // A button shows its own image when it has one, else the shared button frame; pressed, it
  // swaps to the "_pressed" frame when the sheet has one, or darkens.
  const SDL_Color base = object.GetPart<Image>() ? ToSdl(object.GetPart<Image>()->GetColor()) : SDL_Color{255, 255, 255, 255};
  const std::string picture = object.GetPart<Image>() ? object.GetPart<Image>()->Picture() : kButton;
  if (picture.empty()) {
    Fill(box, ButtonTint(object, base, false));
    return;
  }
  const std::string pressed = object.GetPart<Button>()->Pressed() ? PressedPicture(picture) : std::string();
  DrawPicture(pressed.empty() ? picture : pressed, box, ButtonTint(object, base, !pressed.empty()));
}

void CanvasPainter::DrawSlider(const SceneObject& object, const SDL_FRect& box) {
  const Slider& s = *object.GetPart<Slider>();
  const float trackH = box.h * kTrackHeight;
  DrawPicture(kSliderTrack, {box.x, box.y + (box.h - trackH) * 0.5f, box.w, trackH}, {255, 255, 255, 255});
  const float range = s.Max() - s.Min();
  const float fraction = range > 0 ? std::clamp((s.Value() - s.Min()) / range, 0.0f, 1.0f) : 0.0f;
  // The handle's centre is where a press moves the value to (CanvasInput's drag uses the same).
  const float side = std::min(box.h, box.w);
  const float cx = Slider::HandleCentre(fraction, box.x, box.w, box.h);
  DrawPicture(kSliderHandle, {cx - side * 0.5f, box.y, side, side}, {255, 255, 255, 255});
}

void CanvasPainter::DrawField(const SceneObject& object, const SDL_FRect& box, bool focused,
                              const std::string& composition) {
  if (!object.GetPart<Image>()) DrawPicture(kInputField, box, {255, 255, 255, 255});
  const InputField& field = *object.GetPart<InputField>();
  TextStyle style;
  style.align = Text::Align::Left;
  style.color = object.GetPart<Text>() ? object.GetPart<Text>()->GetColor() : kFieldTextColour;
  style.pixelSize = static_cast<int>(std::lround(
      object.GetPart<Text>() ? object.GetPart<Text>()->Size() * referenceScale_ : box.h * kFieldTextSize));
  const std::string shown = field.Value() + (focused ? composition : std::string());
  const float pad = box.h * kFieldPadding;
  const float caretW = std::max(1.0f, std::round(kCaretWidth * referenceScale_));
  const float width = static_cast<float>(text_.Measure(shown, style.pixelSize).x);
  // A field with a limit counts its characters while it is edited or full, so that an entry
  // cut at the limit says so; the entry keeps clear of the count.
  const int limit = field.CharacterLimit();
  const auto count = static_cast<int>(Utf8Text::Count(field.Value()));
  float countW = 0;
  if (limit > 0 && (focused || count >= limit)) {
    TextStyle counter;
    counter.align = Text::Align::Right;
    counter.pixelSize = static_cast<int>(std::lround(box.h * kCountTextSize));
    counter.color = count >= limit ? kFullCountColour : kPlaceholderColour;
    const std::string label = std::to_string(count) + "/" + std::to_string(limit);
    countW = static_cast<float>(text_.Measure(label, counter.pixelSize).x) + pad * 0.5f;
    text_.Draw(label, {box.x, box.y, box.w - pad, box.h}, counter);
  }
  // While edited, a long entry scrolls so that its end and the caret stay in sight; else it
  // shows from its start.
  const float x0 = box.x + pad - (focused ? std::max(0.0f, width + caretW - (box.w - 2 * pad - countW)) : 0.0f);
  SDL_Rect clip = Snap({box.x, box.y, box.w - countW, box.h});
  // Within the clip already set (the stage), which comes back afterwards.
  SDL_Rect outer{};
  SDL_RenderGetClipRect(renderer_, &outer);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
  if (clipped) SDL_IntersectRect(&clip, &outer, &clip);
  SDL_RenderSetClipRect(renderer_, &clip);
  const SDL_FRect line{x0, box.y, 1e6f, box.h};
  if (shown.empty()) {
    TextStyle placeholder = style;
    placeholder.color = kPlaceholderColour;
    text_.Draw(field.Placeholder(), line, placeholder);
  } else {
    text_.Draw(shown, line, style);
  }
  const float lineH = static_cast<float>(text_.LineHeight(style.pixelSize));
  const SDL_Color ink = ToSdl(style.color);
  if (focused && !composition.empty()) {
    const float start = x0 + static_cast<float>(text_.Measure(field.Value(), style.pixelSize).x);
    Fill({start, box.y + (box.h + lineH) * 0.5f - caretW, width - (start - x0), caretW * 0.5f}, ink);
  }
  if (focused && std::fmod(time_, 2 * kCaretBlink) < kCaretBlink)
    Fill({x0 + width, box.y + (box.h - lineH * 0.9f) * 0.5f, caretW, lineH * 0.9f}, ink);
  SDL_RenderSetClipRect(renderer_, clipped ? &outer : nullptr);
}

void CanvasPainter::DrawText(const SceneObject& object, const SDL_FRect& box) {
  const Text& t = *object.GetPart<Text>();
  TextStyle style;
  // The object's own scale grows its rectangle (ScreenRect) and its lettering alike, so a
  // "pop" animation on a label scales the text too.
  style.pixelSize = static_cast<int>(std::lround(t.Size() * referenceScale_ * std::fabs(ScreenRect::ChainScale(object).y)));
  style.color = t.GetColor();
  style.align = t.GetAlign();
  style.shadow = t.Shadow();
  style.outline = t.Outline();
  style.effectDistance = static_cast<int>(std::lround(kEffectDistance * referenceScale_));
  text_.Draw(t.Value(), box, style);
}

}  // namespace sky
