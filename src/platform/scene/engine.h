#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/debug_log.h"
#include "platform/scene/fields.h"
#include "platform/base/random.h"
#include "platform/scene/scene.h"
#include "platform/scene/shared_values.h"
#include "platform/base/settings.h"
#include "platform/base/vector2.h"
#include "platform/guard/tamper_guard.h"
#include "platform/replay/replay_recorder.h"

namespace sky {

class AdService;
class AudioOut;
class CanvasInput;
class DataStore;
class SceneLoader;
class Component;
class ComponentRegistry;
class Input;
class PhysicsWorld;
class Prefs;
class Renderer;
class SystemServices;
class RoomService;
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
//   1 service notifications, 2 Start(), 3 input and controls (then Start() of what they woke),
//   4 physics steps (FixedUpdate, world step, contact notifications), 5 Update() then timed
//   sequences and animators, 6 render, then destroyed objects are freed and a pending scene
//   load happens.
class Engine {
 public:
  static constexpr float kFixedStep = 0.02f;

  Engine(EngineConfig config, const ComponentRegistry& registry, Prefs& prefs, AudioOut& audio,
         SystemServices& system);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Scenes. LoadScene is deferred to the end of the frame; LoadSceneNow is for the first scene
  // and for tests. A broken scene file throws LoadError and leaves the current scene running;
  // at a deferred load it is logged once and the run goes back to its first scene.
  void LoadScene(const std::string& name);
  void LoadSceneNow(const std::string& name);
  const std::string& ActiveSceneName() const;
  const std::vector<std::string>& Loads() const { return loads_; }
  void KeepAlive(SceneObject& object);

  // Lookups over the running objects (kept-alive ones first), through indexes by tag, name and
  // id. By tag: active objects only.
  SceneObject* FindWithTag(const std::string& tag) const;
  std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;
  SceneObject* Find(const std::string& nameOrPath) const;
  SceneObject* FindById(int id) const;
  SceneObject& Instantiate(const SceneObject& templ, Vector2 position);
  // Deactivates an object now and frees it with its subtree at the end of the frame. For
  // copies that are done (an enemy that has flown off): nothing may keep a pointer to them.
  void Destroy(SceneObject& object);
  // Every object of the loaded scenes in start order, templates included.
  std::vector<SceneObject*> AllObjects() const;

  // One frame of `dt` seconds.
  void Frame(float dt);
  double Time() const { return time_; }
  // The clock, the step debt, the random state and the next object id as they stand; a
  // replay starts the engine from what they were when its scene began to load.
  ReplayStart Clock() const;
  void RestoreClock(const ReplayStart& start);
  ReplayRecorder& Replays() { return recorder_; }
  // A run the data store dealt: the next load of `scene` starts from `start` with `seed` as the
  // run's seed, and its replay carries `ticket`. A start behind the clock (the engine has run
  // past it) cannot be dealt; the run then starts as it stands, undealt. One load uses it up;
  // a new deal for the scene replaces the one before.
  struct DealtRun {
    std::string scene;
    std::string ticket;
    uint64_t seed = 0;
    ReplayStart start;
  };
  void DealNextRun(DealtRun run);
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
  OperationInfo FindOperation(const std::string& className, const std::string& operation) const;
  void Call(const std::string& className, const std::string& operation,
            const OperationArg& arg = {});

  // The control under a press, the focused input field (the window types into it).
  SceneObject* PressedControl() const;
  SceneObject* FocusedField() const;
  void Focus(SceneObject* field);

  // Called by SceneObject when its activity, transform, tag or components (ObjectChanged) or
  // name change.
  void ObjectActiveChanged(SceneObject& root);
  void ObjectMoved(SceneObject& root);
  void ObjectChanged(SceneObject& object);
  void ObjectRenamed(SceneObject& object);

  Input& GetInput() { return *input_; }
  PhysicsWorld& Physics() { return *physics_; }
  Prefs& GetPrefs() { return prefs_; }
  AudioOut& GetAudio() { return audio_; }
  SystemServices& GetSystem() { return system_; }
  DebugLog& GetLog() { return log_; }
  Random& GetRandom() { return random_; }
  TamperGuard& GetGuard() { return guard_; }
  // The values the game keeps across scene loads, this run's own.
  SharedValues& Shared() { return shared_; }
  const EngineConfig& Config() const { return config_; }
  const Settings& GetSettings() const { return config_.settings; }
  // The leaderboards' data store and the ad service are the program's to set (an offline
  // store and ads whose loads fail where it has none); reaching one that is not set throws
  // std::logic_error.
  DataStore& GetCloud();
  void SetCloud(DataStore* cloud) { cloud_ = cloud; }
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
  // The room service the app connects the game to; null when there is none.
  RoomService* GetRooms() const { return rooms_; }
  void SetRooms(RoomService* rooms) { rooms_ = rooms; }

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
  void FreeDestroyed();
  void PerformPendingLoad();
  bool OverlayShown() const;
  void Attach(SceneObject& object);
  void HoldBindings(SceneObject& object);
  void PlaceScene(std::unique_ptr<Scene> scene, Vector2 gravity);
  Component* SingleInstance(const std::string& className) const;
  template <class F>
  void ForEachActiveComponent(F&& f);
  std::vector<PhysicsEvent> events_;

  // What lookups and per-frame passes walk instead of every object ever made, in start order.
  // Names and tags are looked up by view, without making a string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using ByName =
      std::unordered_map<std::string, std::vector<SceneObject*>, NameHash, std::equal_to<>>;
  struct Index {
    // Rebuilt when activity or a tag or components change. Live: active objects with
    // components or an animator, so that thousands of deactivated copies cost a frame nothing.
    std::vector<SceneObject*> live;
    std::vector<SceneObject*> canvas;  // active objects with a screen rect, in draw order
    ByName activeByTag;
    // Rebuilt when objects go, move between scenes or are renamed; a copy is added as it is made.
    std::vector<SceneObject*> controls;  // objects with a button, slider or input field
    ByName byName;
    std::unordered_map<int, SceneObject*> byId;  // templates too
  };
  const Index& Active() const;
  const Index& Placed() const;
  void Place(SceneObject& object) const;
  template <class F>
  void ForEachObject(F&& f) const;
  void MarkActivity() { activityDirty_ = startPending_ = true; }
  void MarkPlacement() {
    placementDirty_ = true;
    MarkActivity();
  }
  mutable Index index_;
  mutable bool activityDirty_ = true;
  mutable bool placementDirty_ = true;
  bool startPending_ = true;  // something became live since the last Start() pass
  // Snapshots of the live list for the passes, reused from frame to frame; one per nesting
  // level, since a hook may run a pass of its own (an app notification).
  std::vector<std::vector<SceneObject*>> snapshots_;
  size_t passDepth_ = 0;
  // The subtree still to announce in ObjectMoved, kept so that a move allocates nothing.
  std::vector<SceneObject*> movedPending_;

  EngineConfig config_;
  const ComponentRegistry& registry_;
  Prefs& prefs_;
  AudioOut& audio_;
  SystemServices& system_;
  DebugLog log_;
  Random random_;
  ReplayRecorder recorder_;
  std::vector<DealtRun> dealt_;
  TamperGuard guard_;  // before the scenes, so that it outlives the values they hold
  SharedValues shared_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<SceneLoader> loader_;
  std::unique_ptr<CanvasInput> canvas_;
  Renderer* renderer_ = nullptr;
  RoomService* rooms_ = nullptr;
  DataStore* cloud_ = nullptr;
  AdService* ads_ = nullptr;

  std::unique_ptr<Scene> kept_;   // objects kept alive across loads
  std::unique_ptr<Scene> scene_;  // the active scene
  std::unique_ptr<Scene> overlay_;  // above the scene, kept across loads
  std::optional<std::string> pendingLoad_;
  std::vector<std::string> loads_;
  std::vector<std::string> failedLoads_;  // logged once each
  std::vector<SceneObject*> destroyed_;   // freed at the end of the frame

  double time_ = 0.0;
  float deltaTime_ = 0.0f;
  double physicsDebt_ = 0.0;
  long long frame_ = 0;
  int nextObjectId_ = 1;

  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace sky
