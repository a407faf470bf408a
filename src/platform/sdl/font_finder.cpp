#include "platform/sdl/font_finder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace sky {

namespace fs = std::filesystem;

std::vector<fs::path> FontFinder::Candidates(const fs::path& assetsDir) {
  std::vector<fs::path> places;
  if (const char* env = std::getenv("SKYHOP_FONT"); env && *env) places.emplace_back(env);
  places.push_back(assetsDir / "fonts" / kFileName);
  places.emplace_back(kSystemPath);
  return places;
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
