#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

namespace sky {

class TextPainter;
class TextureCache;

// Every frame of every sprite sheet in assets/sprites, in a grid with its name, to look the
// art over: in a window (scroll with the wheel or by dragging) or as one picture.
class Gallery {
 public:
  static constexpr int kCellWidth = 176;
  static constexpr int kCellHeight = 212;
  static constexpr int kPictureBox = 136;
  static constexpr int kHeaderHeight = 48;

  struct Cell {
    std::string image;  // "sheet:frame"
    int width = 0;
    int height = 0;
  };

  // Reads every .pix file; a sheet that does not load is listed as an error, not a cell.
  explicit Gallery(std::filesystem::path assetsDir);

  const std::vector<Cell>& Cells() const { return cells_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  int Columns(int width) const;
  int ContentHeight(int width) const;

  // Draws the grid scrolled down by `scroll` pixels onto an output `width` wide.
  void Draw(SDL_Renderer* renderer, TextureCache& textures, TextPainter& text, int width, int scroll) const;
  // The whole grid as one PNG, `width` pixels wide; throws std::runtime_error on failure.
  void Shot(const std::string& file, int width) const;
  // Opens a window on the grid until it is closed.
  void RunWindow(int width, int height) const;

  // The whole-number enlargement that fits a frame in the picture box (smaller frames grow).
  static float FitScale(int width, int height);

 private:
  void DrawCell(SDL_Renderer* renderer, TextureCache& textures, TextPainter& text, const Cell& cell,
                int x, int y) const;

  std::filesystem::path assetsDir_;
  std::vector<Cell> cells_;
  std::vector<std::string> errors_;
};

}  // namespace sky
