#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/vector2.h"
#include "platform/gfx/renderer.h"

namespace sky {

class Engine;
class SceneDrawer;
class SdlLibrary;
class SoftwareCanvas;

// Pictures of a headless run taken when their moments come, not at times known beforehand: a
// moment is a test of the world at the end of a frame (a height the view has reached, a panel
// that shows). At the end of the first frame at which it holds, the frame is drawn at the game's
// screen size with the software renderer (no display needed) and written as PNG.
class MomentShot : public Renderer {
 public:
  using Test = std::function<bool(Engine&)>;
  struct Moment {
    Test due;
    std::string file;
  };

  // Throws std::runtime_error when SDL or the font cannot start.
  MomentShot(std::vector<Moment> moments, Vector2 screen, const std::filesystem::path& assetsDir);
  ~MomentShot() override;

  void Render(Engine& engine) override;
  // Every picture is written.
  bool Done() const;
  // The files whose moment has not come yet.
  std::vector<std::string> Waiting() const;

 private:
  std::vector<Moment> moments_;
  std::vector<bool> written_;
  std::filesystem::path assetsDir_;
  std::unique_ptr<SdlLibrary> library_;
  std::unique_ptr<SoftwareCanvas> canvas_;
  std::unique_ptr<SceneDrawer> drawer_;
};

}  // namespace sky
