/*
 * Draws wrapped, aligned UTF-8 text as cached textures. Draw lays the text out once into lines,
 * then paints them through DrawLayer up to three times: outline, shadow, text. Get supplies each
 * line's texture from lines_, rendering it on first use through Runs, which splits a line by the
 * font that has each character. Fonts are cached by size and outline and stay open until the
 * destructor. EndFrame has to be called once per frame, for it advances the counter by which
 * unused textures are found and freed.
 */
#include "platform/sdl/text_painter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <SDL_ttf.h>

#include "platform/base/utf8_text.h"
#include "platform/sdl/font_finder.h"

namespace sky {

namespace {
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 1024;
// Textures unused for this many frames are freed; the sweep runs every kSweepEvery frames.
constexpr long long kForgetAfterFrames = 120;
constexpr long long kSweepEvery = 60;
constexpr float kShadowOpacity = 0.5f;
constexpr float kOutlineOpacity = 0.8f;
// Characters of the first piece of a text the font measures, and the margin over the last
// line's fit for the next (see FittingBytes).
constexpr size_t kFirstPiece = 16;
constexpr size_t kPieceMargin = 4;

uint8_t Channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Part of the cache key: colours that round to the same bytes share one texture.
uint32_t Pack(Color c) {
  return (uint32_t{Channel(c.r)} << 24) | (uint32_t{Channel(c.g)} << 16) |
         (uint32_t{Channel(c.b)} << 8) | Channel(c.a);
}
}  // namespace

TextPainter::TextPainter(SDL_Renderer* renderer, std::filesystem::path fontFile)
    : renderer_(renderer), fontFile_(std::move(fontFile)), fallbackFiles_(FontFinder::Fallbacks()) {
  // Opening one size now makes a bad font file fail here, not at the first drawing.
  if (!Font(16, 0)) throw std::runtime_error("cannot open the font " + fontFile_.string() + ": " + TTF_GetError());
}

TextPainter::~TextPainter() {
  // The renderer must still exist here, as destroying it frees its textures too, and SDL_ttf must
  // still be running for TTF_CloseFont.
  for (auto& [key, line] : lines_) SDL_DestroyTexture(line.texture);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  for (auto& [key, font] : fallbacks_)
    if (font) TTF_CloseFont(font);
}

std::string TextPainter::Glyphs(std::string_view text) {
  // The pixel font's capital W is four thin strokes that read as a barcode below its own size;
  // its full-width W reads at every size. One character for one, so counts and wrapping hold.
  std::string out;
  out.reserve(text.size());
  // An ASCII byte never occurs inside a longer UTF-8 character, so bytes can be compared. The
  // replacement takes three bytes for one: byte offsets in the result do not fit the input,
  // character counts do.
  for (char c : text) {
    if (c == 'W') out += "\xEF\xBC\xB7";  // U+FF37
    else out += c;
  }
  return out;
}

TTF_Font* TextPainter::Font(int pixelSize, int outline) {
  pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
  auto it = fonts_.find({pixelSize, outline});
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(fontFile_.string().c_str(), pixelSize);
  if (!font) return nullptr;
  if (outline > 0) TTF_SetFontOutline(font, outline);
  fonts_[{pixelSize, outline}] = font;
  return font;
}

std::vector<TextPainter::Run> TextPainter::Runs(const std::string& line, int pixelSize, int outline) {
  TTF_Font* primary = Font(pixelSize, outline);
  if (fallbackFiles_.empty() || std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; }))
    return {{primary, line}};
  std::vector<Run> runs;
  for (std::string_view ch : Utf8Text::Characters(line)) {
    TTF_Font* font = primary;
    const char32_t cp = Utf8Text::Decode(ch).at(0);
    // A character the main font lacks goes to the first fallback that has it; if none does, it
    // stays with the main font.
    if (!fallbackFiles_.empty() && cp > 0x7f && !TTF_GlyphIsProvided32(primary, static_cast<Uint32>(cp))) {
      for (size_t i = 0; i < fallbackFiles_.size(); ++i) {
        const auto key = std::make_tuple(i, std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize), outline);
        auto it = fallbacks_.find(key);
        if (it == fallbacks_.end()) {
          TTF_Font* f = TTF_OpenFont(fallbackFiles_[i].string().c_str(), std::get<1>(key));
          if (f && outline > 0) TTF_SetFontOutline(f, outline);
          // A file that does not open is kept as null, so it is not opened again for every
          // character.
          it = fallbacks_.emplace(key, f).first;
        }
        if (it->second && TTF_GlyphIsProvided32(it->second, static_cast<Uint32>(cp))) {
          font = it->second;
          break;
        }
      }
    }
    // Neighbours with the same font share a run, so three Latin letters, one symbol from a
    // fallback and two more letters make three runs.
    if (runs.empty() || runs.back().font != font) runs.push_back({font, {}});
    runs.back().text += ch;
  }
  return runs;
}

// The runs side by side on one baseline.
SDL_Surface* TextPainter::RenderRuns(const std::string& line, int pixelSize, int outline, SDL_Color color) {
  const std::vector<Run> runs = Runs(line, pixelSize, outline);
  if (runs.size() == 1) return TTF_RenderUTF8_Blended(runs[0].font, line.c_str(), color);
  int ascent = 0, descent = 0;
  for (const Run& r : runs) {
    ascent = std::max(ascent, TTF_FontAscent(r.font));
    descent = std::max(descent, -TTF_FontDescent(r.font));
  }
  std::vector<SDL_Surface*> parts;
  int width = 0;
  for (const Run& r : runs) {
    parts.push_back(TTF_RenderUTF8_Blended(r.font, r.text.c_str(), color));
    if (parts.back()) width += parts.back()->w;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, ascent + descent + 2 * outline),
                                                    32, SDL_PIXELFORMAT_ARGB8888);
  int x = 0;
  // Runs even when out is null, since the parts must be freed.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i]) continue;
    if (out) {
      // Copies the pixels with their alpha; blending onto the empty surface would darken the
      // smooth edges.
      SDL_SetSurfaceBlendMode(parts[i], SDL_BLENDMODE_NONE);
      // With ascents of 14 and 12 the second part starts 2 pixels lower, and both stand on one
      // baseline.
      SDL_Rect at{x, ascent - TTF_FontAscent(runs[i].font), parts[i]->w, parts[i]->h};
      SDL_BlitSurface(parts[i], nullptr, out, &at);
    }
    x += parts[i]->w;
    SDL_FreeSurface(parts[i]);
  }
  return out;
}

// Looks at the main font alone: a character that a fallback would draw is still listed, and a
// repeated one is listed each time.
std::vector<char32_t> TextPainter::MissingGlyphs(const std::string& utf8) {
  std::vector<char32_t> missing;
  TTF_Font* font = Font(16, 0);
  for (char32_t cp : Utf8Text::Decode(utf8)) {
    if (cp == U'\n' || cp == U' ') continue;
    if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp))) missing.push_back(cp);
  }
  return missing;
}

// Measured after Glyphs and run by run, as the line is drawn, so alignment fits the picture.
SDL_Point TextPainter::Measure(const std::string& line, int pixelSize) {
  SDL_Point size{0, 0};
  if (!Font(pixelSize, 0)) return size;
  for (const Run& r : Runs(Glyphs(line), pixelSize, 0)) {
    SDL_Point part{0, 0};
    TTF_SizeUTF8(r.font, r.text.c_str(), &part.x, &part.y);
    size.x += part.x;
    size.y = std::max(size.y, part.y);
  }
  return size;
}

int TextPainter::LineHeight(int pixelSize) {
  TTF_Font* font = Font(pixelSize, 0);
  return font ? TTF_FontLineSkip(font) : pixelSize;
}

size_t TextPainter::FittingBytes(std::string_view text, int pixelSize, int maxWidth, size_t& piece) {
  TTF_Font* font = Font(pixelSize, 0);
  if (!font) return text.size();
  // The font measures a piece at a time, doubling it until it no longer fits whole, so a line
  // costs about its own length however long the text after it is. The next line starts from a
  // piece a little longer than this one's fit.
  for (;; piece *= 2) {
    const std::string measured(Utf8Text::First(text, piece));
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(font, Glyphs(measured).c_str(), maxWidth, &extent, &count) != 0) return text.size();
    // When all 16 characters of a piece fit, 32 are tried; if 20 of those fit, the next line
    // starts at 20 * 5 / 4 + 4 = 29. The margin keeps piece above 0, from which doubling would
    // never grow.
    if (measured.size() == text.size() || static_cast<size_t>(count) < piece) {
      piece = static_cast<size_t>(count) * 5 / 4 + kPieceMargin;
      // count is in characters of the replaced text; here it is turned into bytes of the original.
      return Utf8Text::First(measured, static_cast<size_t>(count)).size();
    }
  }
}

std::vector<std::string> TextPainter::Wrap(std::string_view line, int pixelSize, int maxWidth) {
  // Japanese has no spaces, so a line breaks between any two characters; a space is preferred.
  std::vector<std::string> out;
  size_t piece = kFirstPiece;
  // A width of 0 or less means no wrapping.
  while (maxWidth > 0 && !line.empty()) {
    size_t fit = FittingBytes(line, pixelSize, maxWidth, piece);
    if (fit == line.size()) break;
    if (fit == 0) fit = Utf8Text::First(line, 1).size();  // one character at least
    // With "hello world" and a fit of 8, the last space before the fit is at 5: the line becomes
    // "hello", the space is dropped and "world" goes on. A space at position 0 is no such break,
    // for it would give an empty line.
    size_t cut = fit, skip = 0;
    if (line[fit] == ' ') {
      skip = 1;  // the space that overflows is the break itself
    } else if (const size_t space = line.rfind(' ', fit - 1); space != std::string_view::npos && space > 0) {
      cut = space;
      skip = 1;
    }
    out.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut + skip);
  }
  // An empty line yields one empty string, so blank lines keep their height; a line used up by its
  // last break adds nothing.
  if (!line.empty() || out.empty()) out.emplace_back(line);
  return out;
}

std::vector<std::string> TextPainter::Layout(const std::string& text, int pixelSize, int maxWidth) {
  // Bytes that are no character are drawn as U+FFFD, and wrapping counts them as the font does.
  const std::string utf8 = Utf8Text::Replaced(text);
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = utf8.find('\n', start);
    const std::string_view line = std::string_view(utf8).substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (auto& l : Wrap(line, pixelSize, maxWidth)) lines.push_back(std::move(l));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The surface is new and the caller's to free; the colour's alpha is ignored.
SDL_Surface* TextPainter::RenderLine(const std::string& line, int pixelSize, Color color) {
  TTF_Font* font = Font(pixelSize, 0);
  if (!font || line.empty()) return nullptr;
  const SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), 255};
  return RenderRuns(Glyphs(line), pixelSize, 0, c);
}

const TextPainter::Line* TextPainter::Get(const std::string& text, int pixelSize, Color color,
                                          int outline) {
  if (text.empty()) return nullptr;
  const LineKey key{text, pixelSize, Pack(color), outline};
  auto it = lines_.find(key);
  if (it == lines_.end()) {
    TTF_Font* font = Font(pixelSize, outline);
    if (!font) return nullptr;
    const SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), 255};
    SDL_Surface* surface = RenderRuns(Glyphs(text), pixelSize, outline, c);
    if (!surface) return nullptr;
    Line line{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h, frame_};
    SDL_FreeSurface(surface);
    if (!line.texture) return nullptr;
    SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
    // The text is rendered opaque and faded by the texture's alpha; since alpha is in the key, it
    // need be set only once.
    SDL_SetTextureAlphaMod(line.texture, Channel(color.a));
    it = lines_.emplace(key, line).first;
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

void TextPainter::DrawLayer(const std::vector<std::string>& lines, const SDL_FRect& box,
                            const TextStyle& style, Color color, int outline, float dx, float dy) {
  const float lineHeight = static_cast<float>(LineHeight(style.pixelSize));
  // Lines beyond the box are left out (a list longer than its panel spills over nothing);
  // one line always shows.
  const size_t fit = std::max<size_t>(1, static_cast<size_t>(box.h / lineHeight));
  const size_t shown = std::min(fit, std::max<size_t>(lines.size(), 1));
  // In a box 50 high with lines of 16, 3 of 5 lines are shown, starting 1 pixel below the top.
  float y = box.y + (box.h - lineHeight * static_cast<float>(shown)) * 0.5f;
  for (size_t i = 0; i < shown && i < lines.size(); ++i) {
    const std::string& text = lines[i];
    // The plain size, even for an outline, so the text and its outline line up.
    const SDL_Point size = Measure(text, style.pixelSize);
    float x = box.x;
    if (style.align == Text::Align::Center) x += (box.w - static_cast<float>(size.x)) * 0.5f;
    else if (style.align == Text::Align::Right) x += box.w - static_cast<float>(size.x);
    if (const Line* line = Get(text, style.pixelSize, color, outline)) {
      // Whole pixels: the pixel font stays sharp. An outlined rendering is `outline` larger.
      const SDL_Rect dst{static_cast<int>(std::lround(x + dx)) - outline,
                         static_cast<int>(std::lround(y + dy)) - outline, line->width, line->height};
      SDL_RenderCopy(renderer_, line->texture, nullptr, &dst);
    }
    // An empty line has no texture but still takes its height.
    y += lineHeight;
  }
}

void TextPainter::Draw(const std::string& utf8, const SDL_FRect& box, const TextStyle& style) {
  if (utf8.empty() || style.pixelSize < kMinPixelSize || style.color.a <= 0.0f) return;
  const auto lines = Layout(utf8, style.pixelSize, static_cast<int>(std::floor(box.w)));
  const int d = std::max(1, style.effectDistance);
  if (style.outline) {
    DrawLayer(lines, box, style, Color{0, 0, 0, kOutlineOpacity * style.color.a}, d, 0, 0);
  }
  if (style.shadow) {
    const auto offset = static_cast<float>(d);
    DrawLayer(lines, box, style, Color{0, 0, 0, kShadowOpacity * style.color.a}, 0, offset, offset);
  }
  DrawLayer(lines, box, style, style.color, 0, 0, 0);
}

void TextPainter::EndFrame() {
  ++frame_;
  if (frame_ % kSweepEvery != 0) return;
  for (auto it = lines_.begin(); it != lines_.end();) {
    // A line last used in frame 10 passes the sweeps at 60 and 120 (idle for 50 and 110) and is
    // freed at 180.
    if (frame_ - it->second.lastUsed > kForgetAfterFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sky
