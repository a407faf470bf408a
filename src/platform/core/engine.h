#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/debug_log.h"
#include "platform/core/fields.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/vector2.h"

namespace sky {

class AdService;
class AudioOut;
class CloudTransport;
class DataStore;
class SceneLoader;
class Component;
class ComponentRegistry;
class Input;
class PhysicsWorld;
class Prefs;
class Renderer;
class SystemServices;
struct PhysicsEvent;
struct Binding;

struct EngineConfig {
  std::filesystem::path scenesDir = "scenes";
  std::filesystem::path assetsDir = "assets";
  uint64_t seed = 1;
  Vector2 screen{1080.0f, 1920.0f};  // pixels of the screen the game logic sees
  bool echoLog = true;
  Settings settings;
};

// Owns the running scene and every facility the components use, and runs the frame:
//   1 service notifications, 2 input and controls, 3 Start(), 4 physics steps (FixedUpdate,
//   world step, contact notifications), 5 Update() then timed sequences and animators,
//   6 render, then a pending scene load.
class Engine {
 public:
  static constexpr float kFixedStep = 0.02f;

  Engine(EngineConfig config, const ComponentRegistry& registry, Prefs& prefs, AudioOut& audio,
         SystemServices& system);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Scenes. LoadScene is deferred to the end of the frame; LoadSceneNow is for the first scene
  // and for tests. A broken scene file throws LoadError and leaves the current scene running.
  void LoadScene(const std::string& name);
  void LoadSceneNow(const std::string& name);
  const std::string& ActiveSceneName() const;
  const std::vector<std::string>& Loads() const { return loads_; }
  void KeepAlive(SceneObject& object);

  // Lookups over the running objects (kept-alive ones first). By tag: active objects only.
  SceneObject* FindWithTag(const std::string& tag) const;
  std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;
  SceneObject* Find(const std::string& nameOrPath) const;
  SceneObject* FindById(int id) const;
  SceneObject& Instantiate(const SceneObject& templ, Vector2 position);
  // Every object of the loaded scenes in start order, templates included.
  std::vector<SceneObject*> AllObjects() const;

  // One frame of `dt` seconds.
  void Frame(float dt);
  double Time() const { return time_; }
  float DeltaTime() const { return deltaTime_; }
  long long FrameCount() const { return frame_; }

  // Work from other threads (service callbacks), run on the main thread at the next frame's
  // first step.
  void Post(std::function<void()> work);
  // App-level notifications from the window.
  void NotifyAppPaused(bool paused);
  void NotifyAppQuit();

  // Runs a control's bound operation, or an operation by class name on the active scene's single
  // instance of that class. Throw std::runtime_error when nothing matches.
  void Invoke(const Binding& binding, const OperationArg& arg = {});
  void Call(const std::string& className, const std::string& operation, const std::string& arg);

  // The control under a press, the focused input field (the window types into it).
  SceneObject* PressedControl() const { return pressedControl_; }
  SceneObject* FocusedField() const { return focusedField_; }
  void Focus(SceneObject* field);

  // Called by SceneObject when activity or transform change.
  void ObjectActiveChanged(SceneObject& root);
  void ObjectMoved(SceneObject& root);

  Input& GetInput() { return *input_; }
  PhysicsWorld& Physics() { return *physics_; }
  Prefs& GetPrefs() { return prefs_; }
  AudioOut& GetAudio() { return audio_; }
  SystemServices& GetSystem() { return system_; }
  DebugLog& GetLog() { return log_; }
  Random& GetRandom() { return random_; }
  const EngineConfig& Config() const { return config_; }
  const Settings& GetSettings() const { return config_.settings; }
  // The leaderboards' data store; until one is set, a store that is never reachable.
  DataStore& GetCloud();
  void SetCloud(DataStore* cloud) { cloud_ = cloud; }
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
  // The ad service; until one is set, one whose loads always fail.
  AdService& GetAds();
  void SetAds(AdService* ads) { ads_ = ads; }

  // A layer above the scene and its canvas that survives scene loads (a shown ad): its
  // objects run, are drawn and are hit-tested after the scene's, and while one of its roots is
  // active the game reads no pointer.
  SceneObject& AddOverlayObject(const std::string& name, SceneObject* parent = nullptr);

 private:
  void DeliverPosted();
  void HandleControls();
  void StartComponents();
  void StepPhysics(float dt);
  void DispatchPhysicsEvent(const PhysicsEvent& event);
  void UpdateComponents();
  void ResumeSequences();
  void UpdateAnimators(float dt);
  void PerformPendingLoad();
  bool OverlayShown() const;
  void Attach(SceneObject& object);
  void PlaceScene(std::unique_ptr<Scene> scene, Vector2 gravity);
  void HitTestPress(Vector2 pointer);
  void ForEachSubtree(SceneObject& root, const std::function<void(SceneObject&)>& f);
  Component* SingleInstance(const std::string& className) const;
  template <class F>
  void ForEachActiveComponent(F&& f);
  std::vector<PhysicsEvent> events_;
  // The active objects that have components or an animator, in start order. Per-frame passes
  // walk this short list instead of every object (thousands of deactivated copies cost nothing);
  // it is rebuilt when activity changes or objects come and go.
  const std::vector<SceneObject*>& Live();
  std::vector<SceneObject*> live_;
  bool liveDirty_ = true;

  EngineConfig config_;
  const ComponentRegistry& registry_;
  Prefs& prefs_;
  AudioOut& audio_;
  SystemServices& system_;
  DebugLog log_;
  Random random_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<SceneLoader> loader_;
  SceneObject* pressedControl_ = nullptr;
  SceneObject* focusedField_ = nullptr;
  Renderer* renderer_ = nullptr;
  DataStore* cloud_ = nullptr;
  std::unique_ptr<CloudTransport> offlineTransport_;
  std::unique_ptr<DataStore> offlineCloud_;
  AdService* ads_ = nullptr;
  std::unique_ptr<CloudTransport> offlineAdTransport_;
  std::unique_ptr<AdService> offlineAds_;

  std::unique_ptr<Scene> kept_;   // objects kept alive across loads
  std::unique_ptr<Scene> scene_;  // the active scene
  std::unique_ptr<Scene> overlay_;  // above the scene, kept across loads
  std::optional<std::string> pendingLoad_;
  std::vector<std::string> loads_;

  double time_ = 0.0;
  float deltaTime_ = 0.0f;
  double physicsDebt_ = 0.0;
  long long frame_ = 0;
  int nextObjectId_ = 1;

  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace sky
