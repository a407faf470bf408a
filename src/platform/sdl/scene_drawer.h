#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/base/vector2.h"
#include "platform/sdl/letterbox.h"

namespace sky {

class CanvasPainter;
class Engine;
class SceneObject;
struct SpriteFrame;
class ScreenNotice;
class TextPainter;
class TextureCache;

// Draws the running scenes onto any SDL renderer: the window's, or a software one for a
// headless picture, so both show the same frame. The game's screen is fitted into the output
// (letterboxed); the world is seen through the main camera, then the canvas is drawn on top in
// scene order, then any on-screen notice. Scenery that repeats sideways reaches the screen's
// edges; everything else is clipped to the stage (ScreenRect::Stage), so what waits beside the
// 9:16 column stays out of sight on a wide screen.
class SceneDrawer {
 public:
  using LogSink = std::function<void(const std::string&)>;

  // Throws std::runtime_error when the pixel font cannot be found or opened.
  SceneDrawer(SDL_Renderer* renderer, const std::filesystem::path& assetsDir, LogSink log);
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  // Draws a whole frame onto an output of outputWidth x outputHeight pixels.
  void Draw(Engine& engine, int outputWidth, int outputHeight);
  // The game view's place in the output at the last Draw.
  const Letterbox& View() const { return view_; }

  // The IME text being composed for the focused field, shown after its text.
  void SetComposition(std::string text) { composition_ = std::move(text); }
  void SetNotice(const ScreenNotice* notice) { notice_ = notice; }
  // A small label in the top left corner of the view ("replay"); empty: none.
  void SetMark(std::string text) { mark_ = std::move(text); }

  // The object whose camera shows the world: tagged "MainCamera", else the first with a camera.
  static SceneObject* FindCamera(const Engine& engine);

  TextureCache& Textures() { return *textures_; }
  TextPainter& Texts() { return *text_; }

 private:
  void DrawWorld(Engine& engine);
  void DrawSprite(const SceneObject& object, Vector2 cameraPosition, float pixelsPerUnit);
  const SpriteFrame* SideFrame(const std::string& image, const SpriteFrame& frame);
  void DrawBeside();
  // Clips to the stage, or (`whole`) to the whole view.
  void ClipTo(bool whole);
  void DrawCanvas(Engine& engine);
  void DrawNotice();
  void DrawMark();

  SDL_Renderer* renderer_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<TextPainter> text_;
  std::unique_ptr<CanvasPainter> canvas_;
  Letterbox view_;
  SDL_Rect stage_{};  // in view pixels
  std::string composition_;
  const ScreenNotice* notice_ = nullptr;
  std::string mark_;
};

}  // namespace sky
