/*
 * Builds ordered lists of font paths and probes them on disk: Find walks Candidates and stops at
 * the first regular file, while Fallbacks keeps whichever of its fixed paths exist and may return
 * an empty list.
 */
#include "platform/sdl/font_finder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace sky {

namespace fs = std::filesystem;

std::vector<fs::path> FontFinder::Candidates(const fs::path& assetsDir) {
  std::vector<fs::path> places;
  // An unset or empty variable adds no entry, so the bundled copy is then tried first.
  if (const char* env = std::getenv("SKYHOP_FONT"); env && *env) places.emplace_back(env);
  places.push_back(assetsDir / "fonts" / kFileName);
  places.emplace_back(kSystemPath);
  return places;
}

std::vector<fs::path> FontFinder::Fallbacks() {
  std::vector<fs::path> found;
  for (const char* p : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                        "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"}) {
    // With an error_code, a failed check gives false instead of throwing, so that path is just
    // skipped.
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) found.emplace_back(p);
  }
  return found;
}

fs::path FontFinder::Find(const fs::path& assetsDir) {
  std::string tried;
  for (const fs::path& p : Candidates(assetsDir)) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
    tried += "\n  " + p.string();
  }
  throw std::runtime_error("the pixel font " + std::string(kFileName) +
                           " is missing (install fonts-dotgothic16); looked at:" + tried);
}

}  // namespace sky
