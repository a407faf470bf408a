#include "platform/scene/engine.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/component_registry.h"
#include "platform/base/load_error.h"
#include "platform/scene/scene_loader.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/renderer.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/binding.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_input.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/slider.h"

namespace sky {

namespace {
// A long stall (a dragged window) must not make physics catch up for seconds on end.
constexpr int kMaxStepsPerFrame = 25;
constexpr double kStepEpsilon = 1e-9;

// The bindings of an object's controls.
template <class F>
void ForEachBinding(SceneObject& o, F&& f) {
  if (o.GetPart<Button>())
    for (Binding& b : o.GetPart<Button>()->OnClick()) f(b);
  if (o.GetPart<Slider>())
    for (Binding& b : o.GetPart<Slider>()->OnValueChanged()) f(b);
  if (o.GetPart<InputField>()) {
    for (Binding& b : o.GetPart<InputField>()->OnValueChanged()) f(b);
    for (Binding& b : o.GetPart<InputField>()->OnEndEdit()) f(b);
  }
}
}  // namespace

Engine::Engine(EngineConfig config, const ComponentRegistry& registry, Prefs& prefs,
               AudioOut& audio, SystemServices& system)
    : config_(std::move(config)),
      registry_(registry),
      prefs_(prefs),
      audio_(audio),
      system_(system),
      random_(config_.seed),
      input_(std::make_unique<Input>()),
      physics_(std::make_unique<PhysicsWorld>()),
      loader_(std::make_unique<SceneLoader>(registry, config_.scenesDir, config_.assetsDir)),
      canvas_(std::make_unique<CanvasInput>(config_.screen)),
      kept_(std::make_unique<Scene>("")),
      overlay_(std::make_unique<Scene>("")) {
  log_.SetEcho(config_.echoLog);
  // Watched by this engine's guard, and older than every value of a scene.
  guard_.MakeCurrent();
  for (const auto& [name, atLaunch] : registry.Shared()) shared_.Add(name, atLaunch);
  input_->SetObserver([this](const ReplayEvent& e) { recorder_.Pointer(e); });
}

Engine::~Engine() {
  // Objects go before the physics world that holds their bodies.
  scene_.reset();
  kept_.reset();
  overlay_.reset();
}

// ---- scenes ----

void Engine::LoadScene(const std::string& name) { pendingLoad_ = name; }

void Engine::LoadSceneNow(const std::string& name) {
  guard_.MakeCurrent();
  std::string ticket;
  if (auto d = std::find_if(dealt_.begin(), dealt_.end(), [&](const DealtRun& r) { return r.scene == name; });
      d != dealt_.end()) {
    const ReplayStart& s = d->start;
    // The clock only goes forward: what runs on from the menu waits against it.
    if (s.time >= time_ && s.frame >= frame_ && s.nextObjectId >= nextObjectId_) {
      config_.seed = d->seed;
      RestoreClock(s);
      ticket = d->ticket;
    } else {
      log_.Log("replay: the dealt run starts behind the clock; this run is not ranked");
    }
    dealt_.erase(d);
  }
  const ReplayStart start = Clock();
  Vector2 gravity;
  auto scene = loader_->Load(name, gravity, nextObjectId_);
  PlaceScene(std::move(scene), gravity);
  recorder_.SceneLoaded(name, start, config_.seed, ticket);
}

void Engine::DealNextRun(DealtRun run) {
  std::erase_if(dealt_, [&](const DealtRun& r) { return r.scene == run.scene; });
  dealt_.push_back(std::move(run));
}

ReplayStart Engine::Clock() const {
  return {time_, frame_, physicsDebt_, random_.State(), nextObjectId_};
}

void Engine::RestoreClock(const ReplayStart& start) {
  time_ = start.time;
  frame_ = start.frame;
  physicsDebt_ = start.physicsDebt;
  random_.Restore(start.random);
  nextObjectId_ = start.nextObjectId;
}

void Engine::PlaceScene(std::unique_ptr<Scene> scene, Vector2 gravity) {
  canvas_->Clear();
  if (scene_) {
    for (const auto& o : scene_->Objects())
      if (!o->IsTemplate() && o->ActiveInHierarchy()) physics_->Remove(*o);
    // Controls kept alive must not call into the scene that goes.
    std::unordered_set<const SceneObject*> kept;
    for (const auto& o : kept_->Objects()) kept.insert(o.get());
    for (const auto& o : kept_->Objects())
      ForEachBinding(*o, [&](Binding& b) {
        if (b.object && !kept.count(b.object)) b.Forget();
      });
  }
  std::erase_if(destroyed_, [&](const SceneObject* o) {
    return std::none_of(kept_->Objects().begin(), kept_->Objects().end(),
                        [&](const auto& k) { return k.get() == o; });
  });
  scene_ = std::move(scene);
  MarkPlacement();
  loads_.push_back(scene_->Name());
  // A world that has held other scenes keeps their traces in its pair and proxy order, so a
  // scene would play differently after the menu than in a fresh run. With no body left (the
  // kept-alive sound controller has none) each scene gets a fresh world.
  if (physics_->BodyCount() == 0) physics_ = std::make_unique<PhysicsWorld>();
  physics_->SetGravity(gravity);
  for (const auto& o : scene_->Objects())
    if (!o->IsTemplate()) Attach(*o);
}

void Engine::Attach(SceneObject& object) {
  object.SetEngine(this);
  // A copy is added to the index as it is made: copies come last in start order.
  if (!placementDirty_) Place(object);
  MarkActivity();
  HoldBindings(object);
  if (object.GetPart<AudioSource>()) object.GetPart<AudioSource>()->Attach(&audio_, object.Id(), &time_);
  if (object.GetPart<Slider>()) {
    object.GetPart<Slider>()->SetNotifier([this, &object](float v) {
      for (const Binding& b : object.GetPart<Slider>()->OnValueChanged()) Invoke(b, v);
    });
  }
  if (object.GetPart<InputField>()) {
    object.GetPart<InputField>()->SetNotifiers(
        [this, &object](const std::string& s) {
          for (const Binding& b : object.GetPart<InputField>()->OnValueChanged()) Invoke(b, s);
        },
        [this, &object](const std::string& s) {
          for (const Binding& b : object.GetPart<InputField>()->OnEndEdit()) Invoke(b, s);
        });
  }
  if (object.ActiveInHierarchy()) {
    physics_->Add(object);
    if (object.GetPart<AudioSource>() && object.GetPart<AudioSource>()->PlayOnStart()) object.GetPart<AudioSource>()->Play();
  }
}

void Engine::HoldBindings(SceneObject& object) {
  // The loader has checked every binding; the operation is looked up once, here.
  ForEachBinding(object, [](Binding& b) { b.Hold(); });
}

const std::string& Engine::ActiveSceneName() const {
  static const std::string kNone;
  return scene_ ? scene_->Name() : kNone;
}

void Engine::KeepAlive(SceneObject& object) {
  SceneObject* root = &object;
  while (root->Parent()) root = root->Parent();
  if (!scene_) return;
  scene_->MoveSubtree(*root, *kept_);
  MarkPlacement();
}

std::vector<SceneObject*> Engine::AllObjects() const {
  std::vector<SceneObject*> all;
  for (const Scene* s : {kept_.get(), scene_.get(), overlay_.get()}) {
    if (!s) continue;
    for (const auto& o : s->Objects()) all.push_back(o.get());
  }
  return all;
}

// ---- lookups ----

void Engine::Place(SceneObject& o) const {
  Index& x = index_;
  x.byId[o.Id()] = &o;
  if (o.IsTemplate()) return;
  x.byName[o.Name()].push_back(&o);
  if (o.GetPart<Button>() || o.GetPart<Slider>() || o.GetPart<InputField>()) x.controls.push_back(&o);
}

template <class F>
void Engine::ForEachObject(F&& f) const {
  for (const Scene* s : {kept_.get(), scene_.get(), overlay_.get()}) {
    if (!s) continue;
    for (const auto& o : s->Objects()) f(*o);
  }
}

const Engine::Index& Engine::Placed() const {
  if (!placementDirty_) return index_;
  Index& x = index_;
  x.byId.clear();
  x.byName.clear();
  x.controls.clear();
  ForEachObject([this](SceneObject& o) { Place(o); });
  placementDirty_ = false;
  return index_;
}

const Engine::Index& Engine::Active() const {
  if (!activityDirty_) return index_;
  Index& x = index_;
  x.live.clear();
  x.canvas.clear();
  // Cleared, not dropped: the lists keep their room from one rebuild to the next.
  for (auto& [tag, list] : x.activeByTag) list.clear();
  ForEachObject([&x](SceneObject& o) {
    if (o.IsTemplate() || !o.ActiveInHierarchy()) return;
    x.activeByTag[o.Tag()].push_back(&o);
    if (!o.Components().empty() || o.GetPart<Animator>()) x.live.push_back(&o);
    if (o.GetPart<ScreenRect>()) x.canvas.push_back(&o);
  });
  std::erase_if(x.activeByTag, [](const auto& entry) { return entry.second.empty(); });
  activityDirty_ = false;
  return index_;
}

SceneObject* Engine::FindWithTag(const std::string& tag) const {
  const auto& byTag = Active().activeByTag;
  auto it = byTag.find(tag);
  return it == byTag.end() ? nullptr : it->second.front();
}

std::vector<SceneObject*> Engine::FindAllWithTag(const std::string& tag) const {
  const auto& byTag = Active().activeByTag;
  auto it = byTag.find(tag);
  return it == byTag.end() ? std::vector<SceneObject*>{} : it->second;
}

SceneObject* Engine::Find(const std::string& nameOrPath) const {
  const auto slash = nameOrPath.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? nameOrPath : std::string_view(nameOrPath).substr(slash + 1);
  const auto& byName = Placed().byName;
  auto it = byName.find(name);
  if (it == byName.end()) return nullptr;
  for (SceneObject* o : it->second)
    if (slash == std::string::npos || o->HasPath(nameOrPath)) return o;
  return nullptr;
}

SceneObject* Engine::FindById(int id) const {
  const auto& byId = Placed().byId;
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second;
}

SceneObject& Engine::Instantiate(const SceneObject& templ, Vector2 position) {
  if (!scene_) throw std::logic_error("Instantiate with no scene loaded");
  SceneObject& copy = loader_->Copy(*scene_, templ, nextObjectId_);
  copy.SetLocalPosition(position);
  for (SceneObject* o : copy.Subtree()) Attach(*o);
  return copy;
}

void Engine::Destroy(SceneObject& object) {
  if (std::find(destroyed_.begin(), destroyed_.end(), &object) != destroyed_.end()) return;
  object.SetActive(false);
  destroyed_.push_back(&object);
}

void Engine::FreeDestroyed() {
  if (destroyed_.empty()) return;
  std::vector<SceneObject*> roots;
  roots.swap(destroyed_);
  std::unordered_set<const SceneObject*> gone;
  for (SceneObject* root : roots)
    for (SceneObject* o : root->Subtree()) gone.insert(o);
  // Controls elsewhere that call into what goes forget it, and so does the canvas input.
  for (SceneObject* control : Placed().controls)
    ForEachBinding(*control, [&](Binding& b) {
      if (gone.count(b.object)) b.Forget();
    });
  for (const SceneObject* o : gone) canvas_->Forget(*o);
  for (SceneObject* root : roots) {
    if (!gone.count(root)) continue;  // inside another root that has gone already
    for (SceneObject* o : root->Subtree()) {
      gone.erase(o);
      if (o->ActiveInHierarchy()) physics_->Remove(*o);  // reactivated since
      if (o->GetPart<AudioSource>()) o->GetPart<AudioSource>()->Stop();
    }
    for (Scene* s : {kept_.get(), scene_.get(), overlay_.get()}) {
      if (!s || std::none_of(s->Objects().begin(), s->Objects().end(),
                             [&](const auto& o) { return o.get() == root; }))
        continue;
      s->Remove(*root);
      break;
    }
  }
  MarkPlacement();
}

// ---- notifications from objects ----

void Engine::ObjectActiveChanged(SceneObject& root) {
  MarkActivity();
  const bool active = root.ActiveInHierarchy();
  // Only the part of the subtree whose own flags are on changes state with the root.
  std::vector<SceneObject*> pending{&root};
  while (!pending.empty()) {
    SceneObject& o = *pending.back();
    pending.pop_back();
    if (&o != &root && !o.ActiveSelf()) continue;  // stays inactive whatever its parent does
    if (active) {
      physics_->Add(o);
      if (o.GetPart<AudioSource>() && o.GetPart<AudioSource>()->PlayOnStart()) o.GetPart<AudioSource>()->Play();
    } else {
      physics_->Remove(o);
      for (const auto& c : o.Components()) c->StopAllSequences();
      if (o.GetPart<AudioSource>()) o.GetPart<AudioSource>()->Stop();
      canvas_->Forget(o);
    }
    pending.insert(pending.end(), o.Children().rbegin(), o.Children().rend());
  }
}

void Engine::ObjectMoved(SceneObject& root) {
  // Objects move many times a frame: the list is kept from one move to the next. Nothing that
  // physics does for a move comes back here.
  std::vector<SceneObject*>& pending = movedPending_;
  pending.assign(1, &root);
  while (!pending.empty()) {
    SceneObject& o = *pending.back();
    pending.pop_back();
    if ((o.GetPart<Body>() || o.GetPart<Box>()) && o.ActiveInHierarchy()) physics_->Moved(o);
    pending.insert(pending.end(), o.Children().rbegin(), o.Children().rend());
  }
}

void Engine::ObjectChanged(SceneObject&) { MarkActivity(); }
void Engine::ObjectRenamed(SceneObject&) { MarkPlacement(); }

// ---- the frame ----

template <class F>
void Engine::ForEachActiveComponent(F&& f) {
  // A snapshot: components may copy objects or change activity as they run. An object
  // deactivated during the pass is skipped; one made during it waits for its Start().
  if (snapshots_.size() <= passDepth_) snapshots_.resize(passDepth_ + 1);
  std::vector<SceneObject*>& live = snapshots_[passDepth_];
  live = Active().live;
  ++passDepth_;
  struct Leave {
    size_t& depth;
    ~Leave() { --depth; }
  } leave{passDepth_};
  for (SceneObject* o : live) {
    const auto& components = o->Components();
    for (size_t k = 0; k < components.size(); ++k) {
      if (!o->ActiveInHierarchy()) break;
      f(*components[k]);
    }
  }
}

void Engine::Frame(float dt) {
  recorder_.BeginFrame(dt);
  deltaTime_ = dt;
  time_ += dt;
  ++frame_;
  guard_.MakeCurrent();
  guard_.Sweep();
  DeliverPosted();
  // Components start before any control of their scene runs: a tap in a scene's first frame
  // reaches components that have looked up their parts.
  StartComponents();
  // Under a shown ad only its own controls take presses; the game reads no pointer.
  const bool overlayShown = OverlayShown();
  HandleControls();
  if (overlayShown) input_->Withhold();
  StartComponents();  // what the controls woke
  StepPhysics(dt);
  UpdateComponents();
  ResumeSequences();
  UpdateAnimators(dt);
  if (renderer_) renderer_->Render(*this);
  input_->EndFrame();
  FreeDestroyed();
  PerformPendingLoad();
}

DataStore& Engine::GetCloud() {
  if (!cloud_) throw std::logic_error("the program set no data store on the engine (Engine::SetCloud)");
  return *cloud_;
}

AdService& Engine::GetAds() {
  if (!ads_) throw std::logic_error("the program set no ad service on the engine (Engine::SetAds)");
  return *ads_;
}

SceneObject& Engine::AddOverlayObject(const std::string& name, SceneObject* parent) {
  SceneObject& object = overlay_->Add(std::make_unique<SceneObject>(nextObjectId_++, name));
  if (parent) object.SetParent(parent, false);
  Attach(object);
  return object;
}

bool Engine::OverlayShown() const {
  for (const auto& o : overlay_->Objects())
    if (!o->Parent() && o->ActiveSelf()) return true;
  return false;
}

void Engine::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(work));
}

void Engine::DeliverPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    work.swap(posted_);
  }
  for (auto& w : work) w();
}

void Engine::StartComponents() {
  // Starting may activate further objects (the timer shows the chosen climber): start those in
  // the same frame, until nothing new is left.
  while (startPending_) {
    startPending_ = false;
    ForEachActiveComponent([](Component& c) {
      if (c.started_) return;
      c.started_ = true;
      c.Start();
    });
  }
}
void Engine::StepPhysics(float dt) {
  physicsDebt_ += dt;
  int steps = 0;
  while (physicsDebt_ + kStepEpsilon >= kFixedStep && steps < kMaxStepsPerFrame) {
    physicsDebt_ -= kFixedStep;
    ++steps;
    ForEachActiveComponent([](Component& c) {
      if (c.started_) c.FixedUpdate();
    });
    events_.clear();
    physics_->Step(kFixedStep, events_);
    for (const PhysicsEvent& e : events_) DispatchPhysicsEvent(e);
  }
  if (steps == kMaxStepsPerFrame) physicsDebt_ = 0.0;
}

void Engine::DispatchPhysicsEvent(const PhysicsEvent& e) {
  auto deliver = [&](SceneObject& self, SceneObject& other, Vector2 normal) {
    const auto& components = self.Components();
    for (size_t k = 0; k < components.size(); ++k) {
      if (!self.ActiveInHierarchy()) return;
      Component& c = *components[k];
      if (!c.started_) continue;
      switch (e.kind) {
        case PhysicsEvent::Kind::CollisionEnter: c.OnCollisionEnter(Contact{&other, normal}); break;
        case PhysicsEvent::Kind::TriggerEnter: c.OnTriggerEnter(other); break;
        case PhysicsEvent::Kind::TriggerExit: c.OnTriggerExit(other); break;
      }
    }
  };
  deliver(*e.a, *e.b, e.normal);
  deliver(*e.b, *e.a, Vector2{-e.normal.x, -e.normal.y});
}

void Engine::UpdateComponents() {
  ForEachActiveComponent([](Component& c) {
    if (c.started_) c.Update();
  });
}

void Engine::ResumeSequences() {
  ForEachActiveComponent([this](Component& c) {
    auto& sequences = c.sequences_;
    for (size_t i = 0; i < sequences.size(); ++i) {
      if (!c.Object().ActiveInHierarchy()) return;
      if (sequences[i].Due(time_, frame_)) sequences[i].Resume(time_, frame_);
    }
    std::erase_if(sequences, [](const Sequence& s) { return s.Done(); });
  });
}

void Engine::UpdateAnimators(float dt) {
  for (SceneObject* o : Active().live) {
    if (!o->GetPart<Animator>() || !o->ActiveInHierarchy()) continue;
    const std::string& frame = o->GetPart<Animator>()->Advance(dt);
    if (o->GetPart<Sprite>()) {
      // Most frames show the picture of the one before: its name is not copied again.
      if (o->GetPart<Sprite>()->Image() != frame) o->GetPart<Sprite>()->SetImage(frame);
    } else if (o->GetPart<Image>()) {
      o->GetPart<Image>()->SetPicture(frame);
    }
  }
}

void Engine::PerformPendingLoad() {
  if (!pendingLoad_) return;
  const std::string name = *pendingLoad_;
  pendingLoad_.reset();
  try {
    LoadSceneNow(name);
    return;
  } catch (const LoadError& e) {
    // A broken scene file must not take the running game down with it, nor fill the log when
    // the game asks again every frame. The scene that asked may have faded out or stopped for
    // the load: the player goes back to where the run began, which loaded once already.
    const bool back = !loads_.empty() && loads_.front() != name;
    if (std::find(failedLoads_.begin(), failedLoads_.end(), name) == failedLoads_.end()) {
      failedLoads_.push_back(name);
      log_.Log(std::string("scene load failed: ") + e.what() +
               (back ? "; back to '" + loads_.front() + "'" : std::string()));
    }
    if (!back) return;
  }
  const std::string first = loads_.front();
  try {
    LoadSceneNow(first);
  } catch (const LoadError& e) {
    log_.Log(std::string("scene load failed: ") + e.what());
  }
}

// ---- controls ----

// Event by event, each against the controls as the one before left them: two taps in one frame
// are two clicks, each where it was made.
void Engine::HandleControls() {
  for (const PointerEvent& e : input_->Events())
    canvas_->Handle(e, Active().canvas, [this](const Binding& b) { Invoke(b); });
}

SceneObject* Engine::PressedControl() const { return canvas_->Pressed(); }
SceneObject* Engine::FocusedField() const { return canvas_->Focused(); }
void Engine::Focus(SceneObject* field) { canvas_->Focus(field); }

// ---- operations ----

void Engine::Invoke(const Binding& binding, const OperationArg& arg) {
  if (!binding.call.call)
    throw std::runtime_error("control binding '" + binding.text + "': the object is gone");
  binding.call.call(arg);
}

Component* Engine::SingleInstance(const std::string& className) const {
  Component* found = nullptr;
  for (SceneObject* o : Active().live) {
    for (const auto& c : o->Components()) {
      if (c->ClassName() != className) continue;
      if (found) throw std::runtime_error("several active " + className + " components");
      found = c.get();
    }
  }
  return found;
}

OperationInfo Engine::FindOperation(const std::string& className,
                                    const std::string& operation) const {
  Component* c = SingleInstance(className);
  if (!c)
    throw std::runtime_error("no active " + className + " in scene '" + ActiveSceneName() + "'");
  Fields ops;
  c->Describe(ops);
  auto it = ops.Operations().find(operation);
  if (it == ops.Operations().end())
    throw std::runtime_error(className + " has no operation " + operation);
  return it->second;
}

void Engine::Call(const std::string& className, const std::string& operation,
                  const OperationArg& arg) {
  FindOperation(className, operation).call(arg);
}

// ---- app notifications ----

void Engine::NotifyAppPaused(bool paused) {
  ForEachActiveComponent([paused](Component& c) { c.OnAppPaused(paused); });
}

void Engine::NotifyAppQuit() {
  ForEachActiveComponent([](Component& c) { c.OnAppQuit(); });
}

}  // namespace sky
