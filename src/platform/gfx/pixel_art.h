#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/pixel_image.h"
#include "platform/gfx/pixel_sheet.h"

namespace sky {

// Reads sprites written as pixel-art text (.pix, described in docs/pixel-art.md): a header,
// a palette of one-character colours, then named frames drawn as rows of those characters.
// Anything malformed throws LoadError naming "file:line:column".
class PixelArt {
 public:
  static PixelSheet Parse(std::string_view text, const std::string& fileName);
  static PixelSheet LoadFile(const std::string& path);
  // Nearest-neighbour enlargement: every pixel becomes a factor x factor block.
  // Throws std::invalid_argument when factor < 1 or the result would not fit an int.
  static PixelImage Scale(const PixelImage& image, int factor);

 private:
  struct Token {
    std::string_view text;
    int column = 0;
  };
  using Tokens = std::vector<Token>;

  explicit PixelArt(const std::string& fileName) : fileName_(fileName) {}
  void ReadLine(std::string_view line);
  void ReadDirective(const Tokens& tokens);
  void ReadPixelsPerUnit(const Tokens& tokens);
  void ReadPivot(const Tokens& tokens);
  void ReadSize(const Tokens& tokens);
  void ReadColour(const Tokens& tokens);
  void ReadFrame(const Tokens& tokens);
  void ReadRow(const Tokens& tokens);
  void FinishFrame();
  void Finish();

  void ExpectArgs(const Tokens& tokens, size_t count) const;
  void ExpectHeader(const Token& directive);
  int ParseInt(const Token& token, int lo, int hi) const;
  float ParseFloat(const Token& token) const;
  uint32_t ParseColour(const Token& token) const;
  [[noreturn]] void Fail(int column, const std::string& message) const;
  [[noreturn]] void FailAt(int line, int column, const std::string& message) const;

  const std::string& fileName_;
  int line_ = 0;
  PixelSheet sheet_;

  // Palette indexed by ASCII code; paletteLine_ remembers where each entry was defined.
  std::array<std::optional<uint32_t>, 128> palette_{};
  std::array<int, 128> paletteLine_{};

  std::map<std::string, int, std::less<>> seenDirectives_;  // once-only directive -> line
  std::optional<float> pivotX_;
  std::optional<float> pivotY_;
  int sizeWidth_ = 0;  // 0: frames may have any size
  int sizeHeight_ = 0;

  // The frame being read.
  bool inFrame_ = false;
  int frameLine_ = 0;
  int frameNameColumn_ = 0;
  std::map<std::string, int, std::less<>> frameLines_;  // frame name -> line
};

}  // namespace sky
