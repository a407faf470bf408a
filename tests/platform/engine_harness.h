/*
 * Gives a test a temporary folder for its scenes and runs an Engine over it. A test first writes
 * its scenes and registers components, then calls Start, which builds the Prefs and the Engine and
 * loads the first scene at once. After that Frames steps the engine, and the audio and system
 * recorders it was given can be read back.
 */
#pragma once
// A running engine over scene files written by the test itself, with the fixture assets.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio/audio_recorder.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"

namespace sky::test {

class EngineHarness {
 public:
  EngineHarness() {
    // mkdtemp replaces the six X's in this string with a unique ending, so it needs a writable
    // copy.
    std::string pattern = (std::filesystem::temp_directory_path() / "skyhop-test-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(dir_ / "scenes");
  }
  ~EngineHarness() {
    // The engine was built on the Prefs, so it goes first; the folder is removed once both are
    // gone.
    engine_.reset();
    prefs_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  ComponentRegistry& Registry() { return registry_; }

  void WriteScene(const std::string& name, const std::string& json) {
    // A scene name may contain a slash, so its subfolder is made here.
    std::filesystem::create_directories((dir_ / "scenes" / name).parent_path());
    std::ofstream(dir_ / "scenes" / (name + ".json")) << json;
  }

  Engine& Start(const std::string& scene, uint64_t seed = 1) {
    EngineConfig config;
    config.scenesDir = dir_ / "scenes";
    config.assetsDir = std::filesystem::path(SKYHOP_TEST_DIR) / "fixtures" / "assets";
    config.seed = seed;
    config.echoLog = false;
    prefs_ = std::make_unique<Prefs>(dir_ / "data");
    engine_ = std::make_unique<Engine>(config, registry_, *prefs_, audio_, system_);
    engine_->LoadSceneNow(scene);
    return *engine_;
  }

  // Start must have been called: until then engine_ is null, for this and for Frames.
  Engine& E() { return *engine_; }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_->Frame(dt);
  }
  AudioRecorder& Audio() { return audio_; }
  SystemRecorder& System() { return system_; }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  ComponentRegistry registry_;
  AudioRecorder audio_;
  SystemRecorder system_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace sky::test
