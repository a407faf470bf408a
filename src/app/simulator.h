#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/input_script.h"
#include "app/sim_options.h"
#include "app/sim_parts.h"
#include "platform/scene/fields.h"
#include "platform/replay/replay.h"

namespace sky {

class AdSetup;
class AudioRecorder;
class CloudSetup;
class ComponentRegistry;
class Engine;
class Prefs;
class Renderer;
class SceneObject;
class SystemRecorder;

// A headless run: a fixed frame time, a seed, scripted pointer input and operation calls; it
// follows scene loads until the time is up. Scene tests and benchmarks drive it directly.
class Simulator {
 public:
  Simulator(SimOptions options, const SimParts& parts);
  ~Simulator();

  // Loads the first scene (throws LoadError for a broken one).
  void Begin();
  // Runs frames until `seconds` of simulated time have passed since the start.
  void RunUntil(double seconds);
  // Begin, then the whole run of the options' length.
  void Run();
  nlohmann::ordered_json Dump() const;
  // Plays a recorded run from its scene's load to its last frame (the options' seed must be
  // the run's).
  void PlayReplay(const Replay& replay);
  // One frame of `dt`, after the data store's answers due (no script events).
  void PlayFrame(float dt);

  Engine& GetEngine() { return *engine_; }
  AudioRecorder& Audio() { return *audio_; }
  SystemRecorder& System() { return *system_; }
  const SimOptions& Options() const { return options_; }
  void SetScript(InputScript script) { script_ = std::move(script); }

  // Where the game's data (scenes, assets, settings) is when no option names it (DataDir).
  static std::filesystem::path ProjectDir();
  // A `call` line's argument as operation `name` takes it: nothing, a finite number (the whole
  // text), or the text itself. Throws std::runtime_error for anything else.
  static OperationArg CallArgument(const OperationInfo& op, const std::string& name,
                                   const std::string& arg);

 private:
  void ApplyTampersDue(double now);
  void ApplyEventsDue();
  void Apply(const InputScript::Event& e);
  void CheckClick();
  void Type(SceneObject& field, const std::string& text);

  SimOptions options_;
  std::filesystem::path tempData_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<AudioRecorder> audio_;
  std::unique_ptr<SystemRecorder> system_;
  std::unique_ptr<Renderer> shots_;  // pictures of --shot frames, when asked for
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<CloudSetup> cloud_;
  std::unique_ptr<AdSetup> ads_;
  InputScript script_;
  size_t nextEvent_ = 0;
  size_t nextTamper_ = 0;
  long long frames_ = 0;
  // A click presses in one frame and releases in the next.
  const InputScript::Event* pendingClick_ = nullptr;
  SceneObject* clickTarget_ = nullptr;
};

}  // namespace sky
