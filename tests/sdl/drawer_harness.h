#pragma once
// An engine on the sdl fixture scenes and a software picture to draw it into.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_recorder.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/sdl/scene_drawer.h"
#include "platform/sdl/screen_notice.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/software_canvas.h"
#include "platform/system/system_recorder.h"

namespace sky {

inline const std::string kSdlFixtures = std::string(SKYHOP_TEST_DIR) + "/sdl/fixtures";

class DrawerHarness {
 public:
  DrawerHarness(const std::string& scene, Vector2 screen,
                std::function<void(ComponentRegistry&)> registerClasses = {})
      : dir_(MakeDir()), prefs_(dir_) {
    if (registerClasses) registerClasses(registry_);
    EngineConfig config;
    config.scenesDir = kSdlFixtures + "/scenes";
    config.assetsDir = kSdlFixtures + "/assets";
    config.screen = screen;
    config.echoLog = false;
    engine_ = std::make_unique<Engine>(config, registry_, prefs_, audio_, system_);
    engine_->LoadSceneNow(scene);
  }
  ~DrawerHarness() {
    drawer_.reset();
    keptDrawer_.reset();
    engine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  Engine& GetEngine() { return *engine_; }
  SceneObject& Object(const std::string& name) { return *engine_->Find(name); }

  // Draws the current frame into a new picture of `width` x `height` pixels.
  SoftwareCanvas& Draw(int width, int height, const ScreenNotice* notice = nullptr) {
    drawer_.reset();
    canvas_ = std::make_unique<SoftwareCanvas>(width, height);
    drawer_ = std::make_unique<SceneDrawer>(canvas_->Renderer(), engine_->Config().assetsDir,
                                            [this](const std::string& l) { engine_->GetLog().Log(l); });
    drawer_->SetNotice(notice);
    drawer_->SetDrawEverything(drawEverything_);
    drawer_->Draw(*engine_, width, height);
    SDL_RenderFlush(canvas_->Renderer());
    return *canvas_;
  }
  // Draws the current frame as a window does frame after frame: one drawer and one picture of
  // `width` x `height` pixels kept from the first call on, apart from Draw's.
  SoftwareCanvas& DrawKept(int width, int height) {
    if (!keptCanvas_) {
      keptCanvas_ = std::make_unique<SoftwareCanvas>(width, height);
      keptDrawer_ = std::make_unique<SceneDrawer>(keptCanvas_->Renderer(), engine_->Config().assetsDir,
                                                  [](const std::string&) {});
    }
    keptDrawer_->Draw(*engine_, width, height);
    SDL_RenderFlush(keptCanvas_->Renderer());
    return *keptCanvas_;
  }
  // Whether Draw leaves out what cannot show (the default) or draws every sprite.
  void SetDrawEverything(bool all) { drawEverything_ = all; }
  // The drawer of the last Draw.
  const SceneDrawer& Drawer() const { return *drawer_; }

 private:
  static std::filesystem::path MakeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyhop-sdl-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
  }

  SdlLibrary library_{0};
  std::filesystem::path dir_;
  ComponentRegistry registry_;
  Prefs prefs_;
  AudioRecorder audio_;
  SystemRecorder system_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<SoftwareCanvas> canvas_;
  std::unique_ptr<SceneDrawer> drawer_;
  std::unique_ptr<SoftwareCanvas> keptCanvas_;
  std::unique_ptr<SceneDrawer> keptDrawer_;
  bool drawEverything_ = false;
};

}  // namespace sky
