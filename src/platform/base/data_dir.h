#pragma once
#include <filesystem>

namespace sky {

// The folder of the game's data: scenes/, assets/ and settings.json, and the data store's
// classes.json and ads.json. Two layouts: an installation's share/skyhop keeps all five at its
// top, a checkout keeps the store's two in servers/cloud/.
class DataDir {
 public:
  // Found once per process: $SKYHOP_DIR when set; else share/skyhop beside the program's bin
  // folder (an installation, wherever it was moved); else, for a program of the build tree,
  // the checkout it was built from. Throws std::runtime_error naming where it looked.
  static const DataDir& Find();

  explicit DataDir(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Scenes() const { return root_ / "scenes"; }
  std::filesystem::path Assets() const { return root_ / "assets"; }
  std::filesystem::path Classes() const;
  std::filesystem::path Ads() const;

 private:
  std::filesystem::path root_;
  bool checkout_ = false;
};

}  // namespace sky
