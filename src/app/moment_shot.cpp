/*
 * Takes pictures of a running engine when conditions come true. The engine calls Render as its
 * renderer; the tests not yet met are asked, and on a hit the scene is drawn once into a software
 * canvas and saved for each moment that came. Done and Waiting read the same written flags, so a
 * caller can stop early or name what is missing.
 */
#include "app/moment_shot.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/sdl/scene_drawer.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/software_canvas.h"

namespace sky {

MomentShot::MomentShot(std::vector<Moment> moments, Vector2 screen, const std::filesystem::path& assetsDir)
    : moments_(std::move(moments)), written_(moments_.size(), false), assetsDir_(assetsDir),
      library_(std::make_unique<SdlLibrary>(0)),
      canvas_(std::make_unique<SoftwareCanvas>(static_cast<int>(screen.x), static_cast<int>(screen.y))) {}

// The drawer uses the canvas's renderer and goes first; the SDL library, a member, outlives both.
MomentShot::~MomentShot() {
  drawer_.reset();
  canvas_.reset();
}

void MomentShot::Render(Engine& engine) {
  bool drawn = false;
  for (size_t i = 0; i < moments_.size(); ++i) {
    // A test is asked once per frame until its picture is written, then never again.
    if (written_[i] || !moments_[i].due(engine)) continue;
    // Several moments that come in the same frame all get its picture.
    if (!drawn) {
      if (!drawer_)
        drawer_ = std::make_unique<SceneDrawer>(canvas_->Renderer(), assetsDir_,
                                                [&engine](const std::string& line) { engine.GetLog().Log(line); });
      drawer_->Draw(engine, canvas_->Width(), canvas_->Height());
      // SDL may still hold the draw commands in a queue; they have to reach the pixels before the
      // PNG is saved.
      SDL_RenderFlush(canvas_->Renderer());
      drawn = true;
    }
    canvas_->SavePng(moments_[i].file);
    written_[i] = true;
  }
}

bool MomentShot::Done() const { return std::all_of(written_.begin(), written_.end(), [](bool w) { return w; }); }

std::vector<std::string> MomentShot::Waiting() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < moments_.size(); ++i)
    if (!written_[i]) out.push_back(moments_[i].file);
  return out;
}

}  // namespace sky
