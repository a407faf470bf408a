/*
 * Derives a build id by hashing the code hash together with one line per scene and asset file, so
 * a changed, renamed, added or removed file gives another id.
 */
#include "platform/replay/build_id.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <sodium.h>

#include "platform/base/data_dir.h"
#include "platform/base/file_text.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    // Two digits and the terminating zero fill the three chars.
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

std::string Sha256(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return Hex(digest, sizeof digest);
}

// "scenes/Menu.json <hash>" for every file under the two folders, in byte order of the paths.
std::string DataLines(const fs::path& root) {
  std::vector<std::string> files;
  for (const char* folder : {"scenes", "assets"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      // Relative paths with forward slashes keep the install location out of the id.
      if (it->is_regular_file()) files.push_back(it->path().lexically_relative(root).generic_string());
    }
  }
  // Directory iteration has no set order; unsorted, the same data could give different ids.
  std::sort(files.begin(), files.end());
  std::string lines;
  for (const std::string& f : files) lines += f + " " + Sha256(FileText::Read(root / f)) + "\n";
  return lines;
}

}  // namespace

std::string BuildIdOver(const fs::path& dataRoot) {
  const std::string all = std::string("code ") + CodeHash() + "\n" + DataLines(dataRoot);
  return "skyhop-" + Sha256(all).substr(0, 16);
}

const std::string& BuildId() {
  // Computed on the first call and kept, so data changed later in the run does not alter it.
  static const std::string id = BuildIdOver(DataDir::Find().Root());
  return id;
}

}  // namespace sky
