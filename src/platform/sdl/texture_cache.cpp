/*
 * Turns "sheet:frame" names into SDL textures on demand. Frame splits the name, gets the parsed
 * .pix file from Sheet and hands the chosen frame to Upload. Both lookups store their outcome,
 * failures included, so a bad name costs one attempt. The textures belong to this object, so the
 * renderer has to exist still when the destructor runs.
 */
#include "platform/sdl/texture_cache.h"

#include <algorithm>

#include <SDL.h>

#include "platform/gfx/pixel_art.h"

namespace sky {

TextureCache::TextureCache(SDL_Renderer* renderer, std::filesystem::path spritesDir, LogSink log)
    : renderer_(renderer), spritesDir_(std::move(spritesDir)), log_(std::move(log)) {}

TextureCache::~TextureCache() {
  // Frames that could not be made are stored too, with a null texture.
  for (auto& [name, frame] : frames_)
    if (frame.texture) SDL_DestroyTexture(frame.texture);
}

bool TextureCache::IsSheetName(const std::string& name) {
  if (name.empty()) return false;
  // Dots and slashes are refused, so name + ".pix" stays directly inside spritesDir_.
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void TextureCache::ReportOnce(const std::string& key, const std::string& message) {
  // The insert fails for a key seen before, so one key logs one message at most.
  if (!reported_.insert(key).second) return;
  if (log_) log_(message);
}

const PixelSheet* TextureCache::Sheet(const std::string& name) {
  auto it = sheets_.find(name);
  // May be null: an earlier load failed, and the file is not tried again.
  if (it != sheets_.end()) return it->second.get();
  std::unique_ptr<PixelSheet> sheet;
  if (!IsSheetName(name)) {
    ReportOnce(name, "sprite sheet name '" + name + "' is not a plain file name");
  } else {
    try {
      sheet = std::make_unique<PixelSheet>(
          PixelArt::LoadFile((spritesDir_ / (name + ".pix")).string()));
    } catch (const std::exception& e) {
      ReportOnce(name, std::string("sprite sheet not drawn: ") + e.what());
    }
  }
  return sheets_.emplace(name, std::move(sheet)).first->second.get();
}

const SpriteFrame* TextureCache::Frame(const std::string& image) {
  auto it = frames_.find(image);
  if (it != frames_.end()) return it->second.texture ? &it->second : nullptr;
  const auto colon = image.find(':');
  // Without a colon, substr(0, npos) takes the whole name; "ui:panel" gives sheet "ui" and frame
  // "panel".
  const std::string sheetName = image.substr(0, colon);
  SpriteFrame made;
  if (const PixelSheet* sheet = Sheet(sheetName)) {
    const PixelSheet::Frame* frame = nullptr;
    if (colon == std::string::npos) frame = sheet->frames.empty() ? nullptr : &sheet->frames.front();
    else frame = sheet->Find(std::string_view(image).substr(colon + 1));
    if (frame) made = Upload(*sheet, *frame);
    else ReportOnce(image, "sprite sheet '" + sheetName + "' has no frame '" + image.substr(colon + 1) + "'");
  }
  // Stored even when blank. Map nodes do not move, so the returned pointer stays valid as more
  // frames are added.
  auto& stored = frames_.emplace(image, made).first->second;
  return stored.texture ? &stored : nullptr;
}

SpriteFrame TextureCache::Upload(const PixelSheet& sheet, const PixelSheet::Frame& frame) {
  SpriteFrame out{nullptr, frame.image.width, frame.image.height, frame.pivotX, frame.pivotY,
                  sheet.pixelsPerUnit};
  // all_of is true for an empty range, hence the separate check. Alpha is the low byte: 0x112233FF
  // counts as opaque, 0x11223380 does not.
  out.opaque = !frame.image.rgba.empty() &&
               std::all_of(frame.image.rgba.begin(), frame.image.rgba.end(),
                           [](uint32_t p) { return (p & 0xFFu) == 0xFFu; });
  // The pixels are packed 0xRRGGBBAA, which is SDL's RGBA8888 layout as it stands.
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC,
                                     frame.image.width, frame.image.height);
  if (!t) {
    ReportOnce(frame.name, std::string("cannot make a texture: ") + SDL_GetError());
    return out;
  }
  // The pitch is in bytes, four per pixel: a frame 16 wide has rows of 64.
  SDL_UpdateTexture(t, nullptr, frame.image.rgba.data(), frame.image.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  out.texture = t;
  return out;
}

}  // namespace sky
