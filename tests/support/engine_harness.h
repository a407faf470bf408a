#pragma once
// A running engine over scene files written by the test itself into a temp dir, with the fixture
// assets, recorded audio and system calls, and a Prefs store of its own.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/audio/audio_recorder.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "offline_services.h"
#include "scene_lookup.h"
#include "harness/temp_dir.h"

namespace sky::test {

class EngineHarness {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit EngineHarness(const std::string& tag = "test")
      : dir_(tag), prefs_(std::make_unique<Prefs>(Dir() / "data")) {
    std::filesystem::create_directories(Dir() / "scenes");
  }
  ~EngineHarness() { Stop(); }
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  ComponentRegistry& Registry() { return registry_; }
  const std::filesystem::path& Dir() const { return dir_.Path(); }

  void WriteScene(const std::string& name, const std::string& json) {
    std::filesystem::create_directories((Dir() / "scenes" / name).parent_path());
    std::ofstream(Dir() / "scenes" / (name + ".json")) << json;
  }

  // The settings every run starts from: the written scenes and the fixture assets.
  EngineConfig Config(uint64_t seed = 1) const {
    EngineConfig config;
    config.scenesDir = Dir() / "scenes";
    config.assetsDir = std::filesystem::path(SKYHOP_TEST_DIR) / "fixtures" / "assets";
    config.seed = seed;
    config.echoLog = false;
    return config;
  }
  Engine& Start(const std::string& scene, uint64_t seed = 1) { return Start(Config(seed), scene); }
  Engine& Start(const EngineConfig& config, const std::string& scene) {
    Make(config).LoadSceneNow(scene);
    return *engine_;
  }
  // An engine that has loaded nothing yet.
  Engine& Make(const EngineConfig& config) {
    services_.reset();
    engine_ = std::make_unique<Engine>(config, registry_, *prefs_, audio_, system_);
    services_ = std::make_unique<OfflineServices>(*engine_);
    return *engine_;
  }
  // Ends the run before the store it writes to goes away.
  void Stop() {
    services_.reset();
    engine_.reset();
    prefs_.reset();
  }

  Engine& E() { return *engine_; }
  Prefs& GetPrefs() { return *prefs_; }
  AudioRecorder& Audio() { return audio_; }
  SystemRecorder& System() { return system_; }

  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine_->Frame(dt);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
  // One frame with a press (or a release) of the pointer at a screen position in pixels.
  void Press(Vector2 at) {
    engine_->GetInput().Press(at);
    Frames(1);
  }
  void Release(Vector2 at) {
    engine_->GetInput().Release(at);
    Frames(1);
  }
  void Swipe(Vector2 from, Vector2 to) {
    Press(from);
    Release(to);
  }

  SceneObject& Obj(const std::string& path) { return FindObj(*engine_, path); }
  template <class T>
  T& Comp(const std::string& path) {
    return FindComp<T>(*engine_, path);
  }

 private:
  TempDir dir_;
  ComponentRegistry registry_;
  AudioRecorder audio_;
  SystemRecorder system_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<OfflineServices> services_;  // set on engine_
};

}  // namespace sky::test
