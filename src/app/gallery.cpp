/*
 * Turns the .pix sheets under assets/sprites into one labelled page. The constructor parses each
 * sheet once into cells (name and size) or error lines; the pixels are not kept, so drawing asks a
 * TextureCache for the same names. Draw lays out the page for a width and a scroll offset, and
 * both Shot and RunWindow go through it: one onto a canvas as tall as the content, the other once
 * per loop onto a window. ContentHeight has to agree with Draw's layout, since it sets the
 * picture's height and the scroll limit.
 */
#include "app/gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gfx/pixel_art.h"
#include "platform/sdl/font_finder.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/software_canvas.h"
#include "platform/sdl/text_painter.h"
#include "platform/sdl/texture_cache.h"

namespace sky {

namespace fs = std::filesystem;

namespace {
constexpr int kLabelSize = 16;  // DotGothic16's own size: the sharpest it gets
// Divides the picture box evenly, 136 / 8 = 17 squares a side, so the checkerboard ends exactly at
// the box's edge.
constexpr int kChecker = 8;
constexpr SDL_Color kBackground{40, 38, 52, 255};
constexpr Color kLabel{0.95f, 0.95f, 0.98f, 1.0f};
constexpr Color kSheetLabel{0.65f, 0.65f, 0.75f, 1.0f};
constexpr Color kErrorLabel{1.0f, 0.45f, 0.4f, 1.0f};
constexpr int kScrollStep = 60;

void LogToStderr(const std::string& line) { std::fprintf(stderr, "gallery: %s\n", line.c_str()); }
}  // namespace

Gallery::Gallery(fs::path assetsDir) : assetsDir_(std::move(assetsDir)) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error_code a folder that cannot be opened gives an empty range, so the gallery comes
  // up without cells instead of throwing.
  for (const auto& entry : fs::directory_iterator(assetsDir_ / "sprites", ec))
    if (entry.path().extension() == ".pix") files.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the grid in the same order from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // The try sits inside the loop, so a sheet that fails to load costs only its own cells.
    try {
      const PixelSheet sheet = PixelArt::LoadFile(file.string());
      for (const auto& frame : sheet.frames)
        cells_.push_back({file.stem().string() + ":" + frame.name, frame.image.width, frame.image.height});
    } catch (const std::exception& e) {
      errors_.push_back(e.what());
    }
  }
}

// At least one column even when the output is narrower than a cell, because the row and column
// sums divide by this. A width of 1080 gives 6.
int Gallery::Columns(int width) const { return std::max(1, width / kCellWidth); }

int Gallery::ContentHeight(int width) const {
  const int columns = Columns(width);
  // Rounds up, so a part-filled last row counts: 13 cells in 6 columns make (13 + 5) / 6 = 3 rows.
  const int rows = (static_cast<int>(cells_.size()) + columns - 1) / columns;
  const int errorLines = static_cast<int>(errors_.size());
  return kHeaderHeight + errorLines * (kLabelSize + 4) + rows * kCellHeight;
}

float Gallery::FitScale(int width, int height) {
  if (width <= 0 || height <= 0) return 1.0f;
  // The tighter of the two directions decides, so neither side leaves the box.
  const float fit = std::min(static_cast<float>(kPictureBox) / static_cast<float>(width),
                             static_cast<float>(kPictureBox) / static_cast<float>(height));
  // Enlargements are cut to a whole number so that each art pixel becomes an equal square: 40x30
  // allows 3.4 and gets 3, drawn as 120x90. Reductions stay fractional, since the floor would make
  // them 0: 272x100 gets 0.5.
  return fit >= 1.0f ? std::floor(fit) : fit;
}

void Gallery::DrawCell(SDL_Renderer* renderer, TextureCache& textures, TextPainter& text,
                       const Cell& cell, int x, int y) const {
  const int boxX = x + (kCellWidth - kPictureBox) / 2;
  const int boxY = y + 8;
  // A checkerboard behind the art shows which pixels are see-through.
  for (int cy = 0; cy < kPictureBox; cy += kChecker) {
    for (int cx = 0; cx < kPictureBox; cx += kChecker) {
      const bool light = ((cx + cy) / kChecker) % 2 == 0;
      SDL_SetRenderDrawColor(renderer, light ? 92 : 72, light ? 90 : 70, light ? 104 : 84, 255);
      const SDL_Rect r{boxX + cx, boxY + cy, kChecker, kChecker};
      SDL_RenderFillRect(renderer, &r);
    }
  }
  // Without a frame from the cache the cell still shows its checkerboard and both labels.
  if (const SpriteFrame* frame = textures.Frame(cell.image)) {
    const float k = FitScale(frame->width, frame->height);
    const int w = static_cast<int>(std::lround(static_cast<float>(frame->width) * k));
    const int h = static_cast<int>(std::lround(static_cast<float>(frame->height) * k));
    const SDL_Rect dst{boxX + (kPictureBox - w) / 2, boxY + (kPictureBox - h) / 2, w, h};
    // SDL keeps colour and alpha modulation on the texture itself, so both are set back to neutral
    // before the copy.
    SDL_SetTextureColorMod(frame->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(frame->texture, 255);
    SDL_RenderCopy(renderer, frame->texture, nullptr, &dst);
  }
  // The constructor joined sheet and frame with this colon; the sheet goes on the first label
  // line, the frame and its size on the second.
  const auto colon = cell.image.find(':');
  TextStyle style;
  style.pixelSize = kLabelSize;
  style.color = kSheetLabel;
  const float labelY = static_cast<float>(boxY + kPictureBox + 4);
  text.Draw(cell.image.substr(0, colon), {static_cast<float>(x), labelY, static_cast<float>(kCellWidth), 20}, style);
  style.color = kLabel;
  const std::string size = std::to_string(cell.width) + "x" + std::to_string(cell.height);
  text.Draw(cell.image.substr(colon + 1) + " " + size,
            {static_cast<float>(x), labelY + 22, static_cast<float>(kCellWidth), 20}, style);
}

void Gallery::Draw(SDL_Renderer* renderer, TextureCache& textures, TextPainter& text, int width,
                   int scroll) const {
  SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b, 255);
  SDL_RenderClear(renderer);
  TextStyle title;
  title.pixelSize = 32;
  title.color = kLabel;
  text.Draw("skyhop スプライト一覧  " + std::to_string(cells_.size()) + " frames",
            {0, static_cast<float>(8 - scroll), static_cast<float>(width), 32}, title);
  // From here y is where the next block starts on the output; each error line pushes the grid down
  // by 20 pixels, as ContentHeight counts it.
  int y = kHeaderHeight - scroll;
  TextStyle error;
  error.pixelSize = kLabelSize;
  error.color = kErrorLabel;
  error.align = Text::Align::Left;
  for (const std::string& e : errors_) {
    text.Draw(e, {8, static_cast<float>(y), static_cast<float>(width - 16), kLabelSize + 4}, error);
    y += kLabelSize + 4;
  }
  const int columns = Columns(width);
  // Splits the width left over by whole columns: 1080 - 6 * 176 = 24, so 12 pixels on each side.
  const int left = (width - columns * kCellWidth) / 2;
  for (size_t i = 0; i < cells_.size(); ++i) {
    const int col = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    const int cy = y + row * kCellHeight;
    // Skips cells that have scrolled out above the top edge. Draw is not told the output's height,
    // so cells below it are still issued.
    if (cy + kCellHeight < 0) continue;
    DrawCell(renderer, textures, text, cells_[i], left + col * kCellWidth, cy);
  }
  text.EndFrame();
}

void Gallery::Shot(const std::string& file, int width) const {
  SdlLibrary library(0);
  SoftwareCanvas canvas(width, ContentHeight(width));
  // Declared after the canvas because it uses the canvas's renderer; locals go in reverse order,
  // so cache and painter are destroyed before it.
  TextureCache textures(canvas.Renderer(), assetsDir_ / "sprites", LogToStderr);
  TextPainter text(canvas.Renderer(), FontFinder::Find(assetsDir_));
  Draw(canvas.Renderer(), textures, text, width, 0);
  canvas.SavePng(file);
}

void Gallery::RunWindow(int width, int height) const {
  SdlWindow window(SdlWindow::Options{width, height, false, "skyhop gallery"});
  TextureCache textures(window.Renderer(), assetsDir_ / "sprites", LogToStderr);
  TextPainter text(window.Renderer(), FontFinder::Find(assetsDir_));
  int scroll = 0;
  bool dragging = false;
  for (bool running = true; running;) {
    SDL_Event e;
    // Empties the whole event queue before drawing, so many small drag motions add up to one
    // redraw.
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) running = false;
      else if (e.type == SDL_MOUSEWHEEL) scroll -= e.wheel.y * kScrollStep;
      else if (e.type == SDL_MOUSEBUTTONDOWN) dragging = true;
      else if (e.type == SDL_MOUSEBUTTONUP) dragging = false;
      else if (e.type == SDL_MOUSEMOTION && dragging) scroll -= e.motion.yrel;
    }
    const SDL_Point out = window.OutputSize();
    // Clamped after the events and against the current output size, so a resize that changes the
    // columns also brings the offset back in range. Ten rows without errors are 48 + 2120 = 2168
    // pixels; in a height of 960 the offset stops at 1208. The inner max keeps the upper bound
    // from falling below 0, which std::clamp does not allow.
    scroll = std::clamp(scroll, 0, std::max(0, ContentHeight(out.x) - out.y));
    Draw(window.Renderer(), textures, text, out.x, scroll);
    window.Present();
    SDL_Delay(16);
  }
}

}  // namespace sky
