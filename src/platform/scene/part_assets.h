#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace sky {

// What reading a part may need besides its own value: the assets folder, whether a sound
// exists, and assets that every part naming them shares (an animator's controller), read once
// per loader. The SceneLoader provides it.
class PartAssets {
 public:
  virtual const std::filesystem::path& AssetsDir() const = 0;
  virtual bool ClipExists(const std::string& name) const = 0;
  // The asset kept under `key`; empty until the first reader fills it.
  virtual std::shared_ptr<const void>& Shared(const std::string& key) = 0;

 protected:
  ~PartAssets() = default;
};

}  // namespace sky
