#include "platform/sdl/frame_shot.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/sdl/scene_drawer.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/software_canvas.h"

namespace sky {

namespace {
// Frame end times are sums of float frame times; a shot at T must not miss the frame ending at T.
constexpr double kTimeSlack = 1e-6;
}  // namespace

FrameShot::FrameShot(std::vector<Request> requests, Vector2 screen,
                     const std::filesystem::path& assetsDir)
    : requests_(std::move(requests)), assetsDir_(assetsDir),
      library_(std::make_unique<SdlLibrary>(0)),
      canvas_(std::make_unique<SoftwareCanvas>(static_cast<int>(screen.x), static_cast<int>(screen.y))) {
  std::stable_sort(requests_.begin(), requests_.end(),
                   [](const Request& a, const Request& b) { return a.time < b.time; });
}

FrameShot::~FrameShot() {
  drawer_.reset();
  canvas_.reset();
}

void FrameShot::Render(Engine& engine) {
  if (next_ >= requests_.size() || engine.Time() + kTimeSlack < requests_[next_].time) return;
  if (!drawer_) {
    drawer_ = std::make_unique<SceneDrawer>(canvas_->Renderer(), assetsDir_,
                                            [&engine](const std::string& line) { engine.GetLog().Log(line); });
  }
  drawer_->Draw(engine, canvas_->Width(), canvas_->Height());
  SDL_RenderFlush(canvas_->Renderer());
  // Several shots due at the same frame all get this picture.
  while (next_ < requests_.size() && engine.Time() + kTimeSlack >= requests_[next_].time) {
    canvas_->SavePng(requests_[next_].file);
    written_.push_back(requests_[next_].file);
    ++next_;
  }
}

}  // namespace sky
