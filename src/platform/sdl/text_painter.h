#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>

#include "platform/base/vector2.h"
#include "platform/ui/text.h"

typedef struct _TTF_Font TTF_Font;

namespace sky {

// How one text is drawn, in output pixels.
struct TextStyle {
  int pixelSize = 16;
  Color color;
  Text::Align align = Text::Align::Center;
  bool shadow = false;
  bool outline = false;
  int effectDistance = 1;  // shadow offset and outline thickness
};

// Draws UTF-8 text in the pixel font onto one renderer: lines split at '\n' and wrapped to the
// box, aligned left/centre/right and centred vertically, with the dark shadow or outline.
// Rendered lines are kept as textures by (text, size, colour, outline) and dropped when
// unused for a while, so a ticking timer does not fill memory.
class TextPainter {
 public:
  // Throws std::runtime_error when the font file cannot be opened.
  TextPainter(SDL_Renderer* renderer, std::filesystem::path fontFile);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  void Draw(const std::string& utf8, const SDL_FRect& box, const TextStyle& style);
  // The lines `utf8` takes at `pixelSize` within `maxWidth` (0: no wrapping).
  std::vector<std::string> Layout(const std::string& utf8, int pixelSize, int maxWidth);
  // Width and height of one line in pixels.
  SDL_Point Measure(const std::string& line, int pixelSize);
  int LineHeight(int pixelSize);
  // Code points of `utf8` that the pixel font has no glyph for (drawn from a fallback font
  // when one has them, else as boxes).
  std::vector<char32_t> MissingGlyphs(const std::string& utf8);
  // A line rendered to a new surface (the caller frees it), for tests and pictures.
  SDL_Surface* RenderLine(const std::string& line, int pixelSize, Color color);

  // Call once per drawn frame: forgets textures that have not been used for a while.
  void EndFrame();
  size_t CachedTextures() const { return lines_.size(); }

 private:
  struct Line {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    long long lastUsed = 0;
  };
  using LineKey = std::tuple<std::string, int, uint32_t, int>;  // text, size, rgba, outline

  TTF_Font* Font(int pixelSize, int outline);
  // The text as the font is given it: a few characters swapped for better-reading ones.
  static std::string Glyphs(std::string_view text);
  // Characters the pixel font lacks come from the first fallback font that has them: a line is
  // drawn as runs of one font each. One run of the pixel font is the common case.
  struct Run {
    TTF_Font* font;
    std::string text;
  };
  std::vector<Run> Runs(const std::string& line, int pixelSize, int outline);
  SDL_Surface* RenderRuns(const std::string& line, int pixelSize, int outline, SDL_Color color);
  const Line* Get(const std::string& text, int pixelSize, Color color, int outline);
  void DrawLayer(const std::vector<std::string>& lines, const SDL_FRect& box,
                 const TextStyle& style, Color color, int outline, float dx, float dy);
  std::vector<std::string> Wrap(std::string_view line, int pixelSize, int maxWidth);
  // How many bytes of `text`, in whole characters, fit in `maxWidth`; measures from `piece`
  // characters on and leaves there where the next line should start measuring.
  size_t FittingBytes(std::string_view text, int pixelSize, int maxWidth, size_t& piece);

  SDL_Renderer* renderer_;
  std::filesystem::path fontFile_;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (size, outline)
  std::vector<std::filesystem::path> fallbackFiles_;
  std::map<std::tuple<size_t, int, int>, TTF_Font*> fallbacks_;  // (file, size, outline)
  std::map<LineKey, Line> lines_;
  long long frame_ = 0;
};

}  // namespace sky
