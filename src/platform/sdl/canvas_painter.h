#pragma once
#include <string>

#include <SDL.h>

#include "platform/base/vector2.h"

namespace sky {

class SceneObject;
class TextureCache;
class TextPainter;
struct PixelRect;
struct SpriteFrame;

// Draws the screen-space parts of one object (image, button, slider, input field, text) in
// the shared UI look. Rectangles come from ScreenRect::Resolve on the game's screen and are
// scaled to the output view, so the window and a headless picture lay out alike.
class CanvasPainter {
 public:
  // Frames of the shared look in assets/sprites/ui.pix.
  static constexpr const char* kUiSheet = "ui";
  static constexpr const char* kButton = "ui:button";
  static constexpr const char* kPressedSuffix = "_pressed";
  static constexpr const char* kSliderTrack = "ui:slider_track";
  static constexpr const char* kSliderHandle = "ui:slider_handle";
  static constexpr const char* kInputField = "ui:input_field";
  static constexpr const char* kPanel = "ui:panel";
  // One pixel of the ui sheet's art covers this many reference pixels.
  static constexpr float kUiArtPixel = 6.0f;

  CanvasPainter(SDL_Renderer* renderer, TextureCache& textures, TextPainter& text);

  // `screen`: the game's screen size; `viewWidth`: the output view's width in pixels.
  void Begin(Vector2 screen, float viewWidth, double time);
  void Draw(const SceneObject& object, bool focused, const std::string& composition);
  // The output rectangle (view pixels, origin top left) of a screen rectangle.
  SDL_FRect ToView(const PixelRect& r) const;
  // Output pixels per reference pixel.
  float ReferenceScale() const { return referenceScale_; }
  // A picture over `box`: ui-sheet frames keep crisp corners (nine slices), others stretch.
  void DrawPicture(const std::string& image, const SDL_FRect& box, SDL_Color tint);
  void Fill(const SDL_FRect& box, SDL_Color colour);

 private:
  void DrawImage(const SceneObject& object, const SDL_FRect& box);
  void DrawButtonLook(const SceneObject& object, const SDL_FRect& box);
  void DrawSlider(const SceneObject& object, const SDL_FRect& box);
  void DrawField(const SceneObject& object, const SDL_FRect& box, bool focused,
                 const std::string& composition);
  void DrawText(const SceneObject& object, const SDL_FRect& box);
  void NineSlice(const SpriteFrame& frame, const SDL_FRect& box);
  SDL_Color ButtonTint(const SceneObject& object, SDL_Color base, bool hasPressedFrame) const;
  std::string PressedPicture(const std::string& picture);

  SDL_Renderer* renderer_;
  TextureCache& textures_;
  TextPainter& text_;
  Vector2 screen_{1080.0f, 1920.0f};
  float viewScale_ = 1.0f;       // view pixels per screen pixel
  float referenceScale_ = 1.0f;  // view pixels per reference pixel
  double time_ = 0.0;
};

}  // namespace sky
