#pragma once
#include <filesystem>
#include <vector>

namespace sky {

// Where the game's pixel font (DotGothic16) is: $SKYHOP_FONT, a copy bundled under
// assets/fonts/, or the one Debian's fonts-dotgothic16 installs.
class FontFinder {
 public:
  static constexpr const char* kFileName = "DotGothic16-Regular.ttf";
  static constexpr const char* kSystemPath =
      "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";

  // The places looked at, in order.
  static std::vector<std::filesystem::path> Candidates(const std::filesystem::path& assetsDir);
  // The first candidate that exists; throws std::runtime_error listing them all when none does.
  static std::filesystem::path Find(const std::filesystem::path& assetsDir);
  // Fonts for characters the pixel font lacks (Hangul, Chinese, other scripts, symbols), in
  // the order they are tried: those of Debian's fonts-noto-cjk and fonts-noto-core that exist.
  static std::vector<std::filesystem::path> Fallbacks();
};

}  // namespace sky
