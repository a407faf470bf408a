#pragma once
#include <string>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/sequence.h"
#include "platform/base/vector2.h"

namespace sky {

class Engine;
class Input;
class Prefs;
class Random;
class SystemServices;
class TamperGuard;
class RoomService;
class AudioOut;
class DataStore;
class Settings;
struct Contact;

// One class per kind of scene object. The engine calls the hooks only while the object is
// active in the hierarchy: Start() once before the first Update(), Update() every frame,
// FixedUpdate() every physics step, and the contact hooks after the step that caused them.
class Component {
 public:
  virtual ~Component() = default;

  // Author-set fields and operations; see Fields.
  virtual void Describe(Fields&) {}

  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnCollisionEnter(const Contact&) {}
  virtual void OnTriggerEnter(SceneObject& /*other*/) {}
  virtual void OnTriggerExit(SceneObject& /*other*/) {}
  // App-level notifications: sent to the background or back, and quitting.
  virtual void OnAppPaused(bool /*paused*/) {}
  virtual void OnAppQuit() {}

  const std::string& ClassName() const { return className_; }
  SceneObject& Object() const { return *object_; }
  Engine& GetEngine() const;
  bool Started() const { return started_; }

  // Timed sequences owned by this component; they end with it, its scene, or when its object
  // is deactivated. A sequence that ends itself so (deactivating its own object) goes on to
  // its next wait and is freed there.
  void StartSequence(Sequence sequence);
  void StopAllSequences();
  std::vector<Sequence>& Sequences() { return sequences_; }

  // The engine's facilities, named as game code reads them.
  float DeltaTime() const;
  double Time() const;
  Input& GetInput() const;
  Prefs& GetPrefs() const;
  Random& GetRandom() const;
  TamperGuard& GetGuard() const;
  SystemServices& GetSystem() const;
  RoomService* GetRooms() const;  // null when the app has no room service
  AudioOut& GetAudio() const;
  const Settings& GetSettings() const;
  DataStore& GetCloud() const;
  void Log(const std::string& line) const;
  SceneObject* FindWithTag(const std::string& tag) const;
  std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;
  SceneObject* Find(const std::string& name) const;
  SceneObject& Instantiate(const SceneObject& templ, Vector2 position) const;
  void Destroy(SceneObject& object) const;
  void LoadScene(const std::string& name) const;
  const std::string& ActiveSceneName() const;
  void KeepAlive(SceneObject& object) const;

 private:
  friend class ComponentRegistry;
  friend class Engine;
  std::string className_;
  SceneObject* object_ = nullptr;
  bool started_ = false;
  std::vector<Sequence> sequences_;
  unsigned stops_ = 0;  // StopAllSequences calls, to tell one made during a sequence's first run
};

}  // namespace sky
