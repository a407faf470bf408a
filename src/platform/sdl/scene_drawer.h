#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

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
//
// Pixel fill is most of a frame's cost, so the world leaves out what cannot show: sprites with
// no opacity, and whatever lies wholly under an opaque sprite drawn later (the day's sky and
// ground under the night's). The picture is the same either way;
// SetDrawEverything(true), or SKYHOP_DRAW_EVERYTHING=1 in the environment, draws it all, to
// measure what the leaving out saves.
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
  // Draws every sprite, even those that cannot show (a measuring aid).
  void SetDrawEverything(bool all) { drawEverything_ = all; }
  bool DrawsEverything() const { return drawEverything_; }
  // World sprites drawn at the last Draw.
  int SpritesDrawn() const { return spritesDrawn_; }

  // The object whose camera shows the world: tagged "MainCamera", else the first with a camera.
  static SceneObject* FindCamera(const Engine& engine);

  TextureCache& Textures() { return *textures_; }
  TextPainter& Texts() { return *text_; }

 private:
  // A world sprite as it lands in the view: its copies (more than one when it repeats
  // sideways) and how they are tinted and turned.
  struct Placed {
    const SpriteFrame* frame = nullptr;
    const SpriteFrame* side = nullptr;  // the frame beside the placed copy, or none
    SDL_Rect dst{};                     // the first copy
    int copies = 1;
    int placedX = 0;  // the x of the copy at the object's own place
    bool repeat = false;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color colour{};
    int order = 0;  // the sprite's sorting order
  };
  // A sprite's frames as last found for its picture, kept by object id: a frame is looked up
  // by name only when an object's picture changes.
  struct Found {
    std::string image;
    const SpriteFrame* frame = nullptr;
    const SpriteFrame* side = nullptr;
    bool sideFound = false;  // looked for only once the sprite repeats
    unsigned draw = 0;       // the last Draw that used it
  };
  void DrawWorld(Engine& engine);
  // False when the sprite shows nothing in the view.
  bool Place(const SceneObject& object, Vector2 cameraPosition, float pixelsPerUnit, Placed& out);
  Found& FoundFor(const SceneObject& object);
  // Forgets the frames of objects no Draw has used for a while.
  void ForgetUnused();
  // The part of the view a placed sprite paints (its copies, cut to where it is clipped).
  SDL_Rect Area(const Placed& p) const;
  // Whether it paints over everything under its area: opaque art at full opacity.
  static bool Opaque(const Placed& p);
  void DrawPlaced(const Placed& p);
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
  bool drawEverything_ = false;
  int spritesDrawn_ = 0;
  std::unordered_map<int, Found> found_;
  unsigned draws_ = 0;
};

}  // namespace sky
