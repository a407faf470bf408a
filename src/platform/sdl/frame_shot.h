#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/vector2.h"
#include "platform/gfx/renderer.h"

namespace sky {

class SdlLibrary;
class SceneDrawer;
class SoftwareCanvas;

// Pictures of a headless run: at the end of the first frame whose end time reaches each
// requested time, the frame is drawn at the game's screen size with the software renderer
// (no display needed) and written as PNG.
class FrameShot : public Renderer {
 public:
  struct Request {
    double time = 0.0;
    std::string file;
  };

  // Throws std::runtime_error when SDL or the font cannot start.
  FrameShot(std::vector<Request> requests, Vector2 screen, const std::filesystem::path& assetsDir);
  ~FrameShot() override;

  void Render(Engine& engine) override;
  // The files written so far.
  const std::vector<std::string>& Written() const { return written_; }

 private:
  std::vector<Request> requests_;  // by time
  size_t next_ = 0;
  std::filesystem::path assetsDir_;
  std::unique_ptr<SdlLibrary> library_;
  std::unique_ptr<SoftwareCanvas> canvas_;
  std::unique_ptr<SceneDrawer> drawer_;
  std::vector<std::string> written_;
};

}  // namespace sky
