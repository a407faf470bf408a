#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/gfx/pixel_sheet.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace sky {

// A sprite frame ready to draw: its texture (nearest filtering, so pixel art stays crisp) and
// what places it in the world.
struct SpriteFrame {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  float pivotX = 0.0f;  // pixels from the top-left corner
  float pivotY = 0.0f;
  int pixelsPerUnit = 16;
  // No pixel of the frame lets anything behind it show through.
  bool opaque = false;
};

// Sprite sheets (assets/sprites/NAME.pix) and their frames as textures of one renderer, made
// on first use. A missing or broken sheet or frame is reported once through the log and then
// simply not drawn, so one bad picture does not stop the game.
class TextureCache {
 public:
  using LogSink = std::function<void(const std::string&)>;

  TextureCache(SDL_Renderer* renderer, std::filesystem::path spritesDir, LogSink log);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // "sheet:frame", or "sheet" for its first frame; nullptr when it cannot be drawn.
  const SpriteFrame* Frame(const std::string& image);
  // The whole sheet (loaded once), or nullptr.
  const PixelSheet* Sheet(const std::string& name);

  // A sheet name is a plain file name: letters, digits, '_' and '-'.
  static bool IsSheetName(const std::string& name);

 private:
  struct Entry;
  SpriteFrame Upload(const PixelSheet& sheet, const PixelSheet::Frame& frame);
  void ReportOnce(const std::string& key, const std::string& message);

  SDL_Renderer* renderer_;
  std::filesystem::path spritesDir_;
  LogSink log_;
  std::map<std::string, std::unique_ptr<PixelSheet>> sheets_;  // null: could not load
  std::map<std::string, SpriteFrame> frames_;
  std::set<std::string> reported_;
};

}  // namespace sky
