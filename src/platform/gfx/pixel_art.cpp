/*
 * Turns pixel-art text into a PixelSheet with a reader object that lives for one Parse call.
 * ReadLine splits each line into tokens and sends it on as a directive or, once a frame is open,
 * as a row of pixels. Header directives fill the settings and the palette that rows are later
 * checked against, which is why they must precede the first frame. A frame is closed by the next
 * 'frame' line or by Finish, and errors stop the read at once with line and column.
 */
#include "platform/gfx/pixel_art.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "platform/base/file_text.h"
#include "platform/base/load_error.h"
#include "platform/base/text_lines.h"

namespace sky {
namespace {

constexpr char kTransparentChar = '.';
constexpr int kMaxPixelsPerUnit = 1024;
constexpr int kMaxFrameSide = 4096;

// '\r' counts as space, so lines ending in "\r\n" leave no stray character in the last token.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool IsDirective(std::string_view word) {
  return word == "pixels-per-unit" || word == "pivot" || word == "size" || word == "colour" ||
         word == "frame";
}

// '#' only starts a comment at the start of a token; "a#b" is an ordinary token.
bool IsComment(std::string_view token) { return !token.empty() && token.front() == '#'; }

// How a character is shown in a message: printable ones quoted, the rest as a byte value.
std::string Describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 32 && byte < 127) return std::string("'") + c + "'";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "byte 0x%02X", byte);
  return buffer;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

PixelSheet PixelArt::Parse(std::string_view text, const std::string& fileName) {
  PixelArt reader(fileName);
  TextLines::ForEach(text, [&](std::string_view line) {
    ++reader.line_;
    reader.ReadLine(line);
  });
  reader.Finish();
  // sheet_ is a member, so without std::move the return would copy all its pixels.
  return std::move(reader.sheet_);
}

PixelSheet PixelArt::LoadFile(const std::string& path) {
  return Parse(FileText::Read(path), path);
}

PixelImage PixelArt::Scale(const PixelImage& image, int factor) {
  if (factor < 1) throw std::invalid_argument("PixelArt::Scale: factor must be at least 1");
  constexpr int kIntMax = std::numeric_limits<int>::max();
  // Dividing the limit avoids overflowing the product being tested: with factor 4 and a 32-bit
  // int, sides up to 536870911 pass.
  if (image.width > kIntMax / factor || image.height > kIntMax / factor) {
    throw std::invalid_argument("PixelArt::Scale: scaled image is too large");
  }
  PixelImage out;
  out.width = image.width * factor;
  out.height = image.height * factor;
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Integer division picks the source pixel: with factor 3, output columns 0 to 2 read column
      // 0 and 3 to 5 read column 1.
      out.rgba[static_cast<size_t>(y) * out.width + x] = image.At(x / factor, y / factor);
    }
  }
  return out;
}

void PixelArt::ReadLine(std::string_view line) {
  Tokens tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size()) break;
    const size_t begin = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    // Columns count bytes from 1, a tab as one: in "  ab cd" the tokens are at 3 and 6.
    tokens.push_back({line.substr(begin, i - begin), static_cast<int>(begin) + 1});
  }
  // Blank and comment lines may also stand between the rows of a frame without ending it.
  if (tokens.empty() || IsComment(tokens.front().text)) return;
  // Directives are recognised before rows, so a row spelled exactly like one of them is read as
  // the directive.
  if (IsDirective(tokens.front().text)) {
    ReadDirective(tokens);
  } else if (inFrame_) {
    ReadRow(tokens);
  } else if (frameLines_.empty()) {
    Fail(tokens.front().column, "unknown directive '" + std::string(tokens.front().text) +
                                    "' (rows go after a 'frame NAME' line)");
  } else {
    Fail(tokens.front().column, "unknown directive '" + std::string(tokens.front().text) + "'");
  }
}

void PixelArt::ReadDirective(const Tokens& tokens) {
  const std::string_view word = tokens.front().text;
  if (word == "frame") return ReadFrame(tokens);
  ExpectHeader(tokens.front());
  if (word == "pixels-per-unit") return ReadPixelsPerUnit(tokens);
  if (word == "pivot") return ReadPivot(tokens);
  if (word == "size") return ReadSize(tokens);
  // Only "colour" is left here. A word added to IsDirective needs its own branch above, or it
  // would be read as a colour.
  ReadColour(tokens);
}

void PixelArt::ReadPixelsPerUnit(const Tokens& tokens) {
  ExpectArgs(tokens, 1);
  sheet_.pixelsPerUnit = ParseInt(tokens[1], 1, kMaxPixelsPerUnit);
}

void PixelArt::ReadPivot(const Tokens& tokens) {
  ExpectArgs(tokens, 2);
  pivotX_ = ParseFloat(tokens[1]);
  pivotY_ = ParseFloat(tokens[2]);
}

void PixelArt::ReadSize(const Tokens& tokens) {
  ExpectArgs(tokens, 2);
  sizeWidth_ = ParseInt(tokens[1], 1, kMaxFrameSide);
  sizeHeight_ = ParseInt(tokens[2], 1, kMaxFrameSide);
}

void PixelArt::ReadColour(const Tokens& tokens) {
  ExpectArgs(tokens, 2);
  const Token& key = tokens[1];
  const auto code = static_cast<unsigned char>(key.text.front());
  // '#' starts a comment, so it could never be drawn in a row.
  if (key.text.size() != 1 || code <= 32 || code >= 127 || code == '#') {
    Fail(key.column, "palette key '" + std::string(key.text) +
                         "' must be one printable character other than '#'");
  }
  // The check above has limited code to 33..126, so it is a valid index into the 128 entries.
  if (palette_[code]) {
    Fail(key.column, "colour " + Describe(key.text.front()) + " is already in the palette (line " +
                         std::to_string(paletteLine_[code]) + ")");
  }
  palette_[code] = ParseColour(tokens[2]);
  paletteLine_[code] = line_;
}

void PixelArt::ReadFrame(const Tokens& tokens) {
  // Checked apart from ExpectArgs, which would accept the '#' of "frame # note" as the name.
  if (tokens.size() < 2 || IsComment(tokens[1].text)) {
    Fail(tokens.front().column, "'frame' needs a name");
  }
  ExpectArgs(tokens, 1);
  // Must come before the new frame is added: it works on frames.back() and on the old frame's line
  // and column.
  FinishFrame();
  const Token& name = tokens[1];
  const auto seen = frameLines_.find(name.text);
  if (seen != frameLines_.end()) {
    Fail(name.column, "frame '" + std::string(name.text) + "' is already defined on line " +
                          std::to_string(seen->second));
  }
  frameLines_.emplace(std::string(name.text), line_);
  PixelSheet::Frame frame;
  frame.name = std::string(name.text);
  sheet_.frames.push_back(std::move(frame));
  inFrame_ = true;
  frameLine_ = line_;
  frameNameColumn_ = name.column;
}

void PixelArt::ReadRow(const Tokens& tokens) {
  const Token& row = tokens.front();
  if (tokens.size() > 1 && !IsComment(tokens[1].text)) {
    Fail(row.column,
         "'" + std::string(row.text) +
             "' is not a directive, and a row cannot contain spaces ('.' is transparent)");
  }
  PixelImage& image = sheet_.frames.back().image;
  const int width = static_cast<int>(row.text.size());
  // The first row is held to the sheet's size, if given; later rows to the first row's width. 0
  // means no width is set yet.
  const int expected = image.height > 0 ? image.width : sizeWidth_;
  if (expected > 0 && width != expected) {
    const std::string what = image.height > 0 ? "the frame's first row" : "the sheet's size";
    // Points at the first wrong place: for a row at column 1 with 8 pixels expected, 5 pixels give
    // column 6 and 10 give column 9.
    Fail(row.column + std::min(width, expected), "row is " + std::to_string(width) +
                                                     " pixels wide but " + what + " is " +
                                                     std::to_string(expected));
  }
  if (sizeHeight_ > 0 && image.height == sizeHeight_) {
    Fail(row.column, "frame '" + sheet_.frames.back().name + "' has more than the sheet's " +
                         std::to_string(sizeHeight_) + " rows");
  }
  for (int x = 0; x < width; ++x) {
    const char c = row.text[static_cast<size_t>(x)];
    const auto code = static_cast<unsigned char>(c);
    // The palette is asked first, so a sheet may give '.' a colour of its own. Bytes from 128 up
    // are kept from the index.
    if (code < 128 && palette_[code]) {
      image.rgba.push_back(*palette_[code]);
    } else if (c == kTransparentChar) {
      image.rgba.push_back(0u);
    } else {
      Fail(row.column + x, "colour " + Describe(c) + " is not in the palette");
    }
  }
  image.width = width;
  ++image.height;
}

void PixelArt::FinishFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  PixelSheet::Frame& frame = sheet_.frames.back();
  if (frame.image.height == 0) {
    FailAt(frameLine_, frameNameColumn_, "frame '" + frame.name + "' has no rows");
  }
  // ReadRow has already refused extra rows, so this finds frames with too few.
  if (sizeHeight_ > 0 && frame.image.height != sizeHeight_) {
    FailAt(frameLine_, frameNameColumn_,
           "frame '" + frame.name + "' has a height of " + std::to_string(frame.image.height) +
               " but the sheet's size says " + std::to_string(sizeHeight_));
  }
  // Without a pivot line each frame is anchored at its own centre.
  frame.pivotX = pivotX_ ? *pivotX_ : static_cast<float>(frame.image.width) / 2.0f;
  // The division is done in float, so a frame 5 pixels high gets 2.5.
  frame.pivotY = pivotY_ ? *pivotY_ : static_cast<float>(frame.image.height) / 2.0f;
}

void PixelArt::Finish() {
  FinishFrame();
  if (sheet_.frames.empty())
    FailAt(1, 1, "no frames: a sheet needs at least one 'frame NAME' line");
}

// count leaves out the directive itself. For "size 16 16 # big" with count 2, the token after the
// values starts a comment and is accepted.
void PixelArt::ExpectArgs(const Tokens& tokens, size_t count) const {
  const Token& word = tokens.front();
  if (tokens.size() < count + 1) {
    Fail(word.column, "'" + std::string(word.text) + "' needs " + std::to_string(count) +
                          (count == 1 ? " value" : " values"));
  }
  if (tokens.size() > count + 1 && !IsComment(tokens[count + 1].text)) {
    Fail(tokens[count + 1].column, "unexpected '" + std::string(tokens[count + 1].text) +
                                       "' after '" + std::string(word.text) + "'");
  }
}

void PixelArt::ExpectHeader(const Token& directive) {
  if (!frameLines_.empty()) {
    Fail(directive.column,
         "'" + std::string(directive.text) + "' must come before the first frame");
  }
  if (directive.text == "colour") return;  // one line per palette entry
  const auto [seen, added] = seenDirectives_.emplace(std::string(directive.text), line_);
  if (!added) {
    Fail(directive.column, "'" + std::string(directive.text) + "' is already set on line " +
                               std::to_string(seen->second));
  }
}

int PixelArt::ParseInt(const Token& token, int lo, int hi) const {
  int value = 0;
  const char* end = token.text.data() + token.text.size();
  const auto [ptr, ec] = std::from_chars(token.text.data(), end, value);
  // ptr != end refuses trailing characters: "16px" parses as 16 but stops at 'p'.
  if (ec != std::errc() || ptr != end || value < lo || value > hi) {
    Fail(token.column, "expected a whole number from " + std::to_string(lo) + " to " +
                           std::to_string(hi) + ", got '" + std::string(token.text) + "'");
  }
  return value;
}

float PixelArt::ParseFloat(const Token& token) const {
  float value = 0.0f;
  const char* end = token.text.data() + token.text.size();
  const auto [ptr, ec] = std::from_chars(token.text.data(), end, value);
  // from_chars accepts "inf" and "nan", so they are ruled out here.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
    Fail(token.column, "expected a number, got '" + std::string(token.text) + "'");
  }
  return value;
}

uint32_t PixelArt::ParseColour(const Token& token) const {
  const std::string_view text = token.text;
  const bool sized = text.size() == 7 || text.size() == 9;
  uint32_t value = 0;
  bool hex = sized && text.front() == '#';
  for (size_t i = 1; hex && i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    hex = digit >= 0;
    value = (value << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
  }
  if (!hex) {
    Fail(token.column, "bad colour '" + std::string(text) + "': expected #RRGGBB or #RRGGBBAA");
  }
  // "#FF8000" gives 0xFF8000, which is shifted to make room for full alpha: 0xFF8000FF. Eight
  // digits already hold an alpha and fill the 32 bits.
  return text.size() == 7 ? (value << 8) | 0xFFu : value;
}

void PixelArt::Fail(int column, const std::string& message) const {
  FailAt(line_, column, message);
}

// Takes the line apart from line_, because a frame's missing rows are found only after reading has
// moved past its 'frame' line.
void PixelArt::FailAt(int line, int column, const std::string& message) const {
  throw LoadError(fileName_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                  message);
}

}  // namespace sky
