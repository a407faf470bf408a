/*
 * Runs the game frame by frame over three scenes: kept, current and overlay. A frame delivers
 * posted work, handles the controls, starts components, steps physics, updates, resumes sequences,
 * animates, draws, and last performs a requested scene load. Objects enter through Attach, which
 * wires their notifiers and gives the active ones to physics. Component passes walk a cached list
 * of live objects that is rebuilt once liveDirty_ is set, so code that changes activity or
 * membership has to set it. Control bindings and Call reach components through operations looked
 * up by name.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ads/house_ad_provider.h"
#include "platform/audio/audio_source.h"
#include "platform/cloud/data_store.h"
#include "platform/cloud/offline_transport.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/load_error.h"
#include "platform/core/scene_loader.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/renderer.h"
#include "platform/gfx/sprite.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/slider.h"

namespace sky {

namespace {
// A long stall (a dragged window) must not make physics catch up for seconds on end.
constexpr int kMaxStepsPerFrame = 25;
// Summed frame times can fall a hair short of a whole step; this lets the step run now instead of
// a frame later.
constexpr double kStepEpsilon = 1e-9;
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
      kept_(std::make_unique<Scene>("")),
      overlay_(std::make_unique<Scene>("")) {
  log_.SetEcho(config_.echoLog);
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
  Vector2 gravity;
  // Loading comes before the current scene is touched, so when it throws, the running scene stays
  // as it was.
  auto scene = loader_->Load(name, gravity, nextObjectId_);
  PlaceScene(std::move(scene), gravity);
}

void Engine::PlaceScene(std::unique_ptr<Scene> scene, Vector2 gravity) {
  // Both may point at objects of the scene that is about to be destroyed.
  pressedControl_ = nullptr;
  focusedField_ = nullptr;
  if (scene_) {
    // Attach gives physics only active objects that are not templates, so the same ones are taken
    // out, while they still exist.
    for (const auto& o : scene_->Objects())
      if (!o->IsTemplate() && o->ActiveInHierarchy()) physics_->Remove(*o);
  }
  scene_ = std::move(scene);
  // The cached list still holds pointers into the old scene.
  liveDirty_ = true;
  loads_.push_back(scene_->Name());
  physics_->SetGravity(gravity);
  for (const auto& o : scene_->Objects())
    if (!o->IsTemplate()) Attach(*o);
}

void Engine::Attach(SceneObject& object) {
  object.SetEngine(this);
  liveDirty_ = true;
  if (object.audio) object.audio->Attach(&audio_, object.Id(), &time_);
  if (object.slider) {
    // The bindings are read at each change, not copied here.
    object.slider->SetNotifier([this, &object](float v) {
      for (const Binding& b : object.slider->OnValueChanged()) Invoke(b, v);
    });
  }
  if (object.inputField) {
    object.inputField->SetNotifiers(
        [this, &object](const std::string& s) {
          for (const Binding& b : object.inputField->OnValueChanged()) Invoke(b, s);
        },
        [this, &object](const std::string& s) {
          for (const Binding& b : object.inputField->OnEndEdit()) Invoke(b, s);
        });
  }
  // An inactive object is wired but stays out of physics and silent; ObjectActiveChanged does this
  // part when it turns active.
  if (object.ActiveInHierarchy()) {
    physics_->Add(object);
    if (object.audio && object.audio->PlayOnStart()) object.audio->Play();
  }
}

const std::string& Engine::ActiveSceneName() const {
  // Static, so the returned reference stays valid when no scene is loaded.
  static const std::string kNone;
  return scene_ ? scene_->Name() : kNone;
}

void Engine::KeepAlive(SceneObject& object) {
  // The whole tree moves, starting from its root, since a kept child could not stay under a parent
  // that goes with the scene.
  SceneObject* root = &object;
  while (root->Parent()) root = root->Parent();
  if (!scene_) return;
  scene_->MoveSubtree(*root, *kept_);
  liveDirty_ = true;
}

std::vector<SceneObject*> Engine::AllObjects() const {
  std::vector<SceneObject*> all;
  // The order matters. Find and FindWithTag take the first match, so kept objects come before the
  // scene's; HitTestPress takes the last, so the overlay wins. Templates and inactive objects are
  // in the list, and callers filter them.
  for (const Scene* s : {kept_.get(), scene_.get(), overlay_.get()}) {
    if (!s) continue;
    for (const auto& o : s->Objects()) all.push_back(o.get());
  }
  return all;
}

SceneObject* Engine::FindWithTag(const std::string& tag) const {
  for (SceneObject* o : AllObjects())
    if (!o->IsTemplate() && o->Tag() == tag && o->ActiveInHierarchy()) return o;
  return nullptr;
}

std::vector<SceneObject*> Engine::FindAllWithTag(const std::string& tag) const {
  std::vector<SceneObject*> found;
  for (SceneObject* o : AllObjects())
    if (!o->IsTemplate() && o->Tag() == tag && o->ActiveInHierarchy()) found.push_back(o);
  return found;
}

SceneObject* Engine::Find(const std::string& nameOrPath) const {
  // A '/' switches from comparing names to comparing full paths. Inactive objects are found too,
  // unlike in the searches by tag.
  const bool byPath = nameOrPath.find('/') != std::string::npos;
  for (SceneObject* o : AllObjects()) {
    if (o->IsTemplate()) continue;
    if (byPath ? o->Path() == nameOrPath : o->Name() == nameOrPath) return o;
  }
  return nullptr;
}

SceneObject* Engine::FindById(int id) const {
  for (SceneObject* o : AllObjects())
    if (o->Id() == id) return o;
  return nullptr;
}

SceneObject& Engine::Instantiate(const SceneObject& templ, Vector2 position) {
  if (!scene_) throw std::logic_error("Instantiate with no scene loaded");
  SceneObject& copy = loader_->Copy(*scene_, templ, nextObjectId_);
  // Set before Attach, which is where physics receives the copy.
  copy.SetLocalPosition(position);
  ForEachSubtree(copy, [this](SceneObject& o) { Attach(o); });
  return copy;
}

void Engine::ForEachSubtree(SceneObject& root, const std::function<void(SceneObject&)>& f) {
  f(root);
  for (SceneObject* child : root.Children()) ForEachSubtree(*child, f);
}

// ---- notifications from objects ----

void Engine::ObjectActiveChanged(SceneObject& root) {
  liveDirty_ = true;
  // Takes the parents into account: an object switched on under an inactive parent goes through
  // the inactive branch.
  const bool active = root.ActiveInHierarchy();
  // Only the part of the subtree whose own flags are on changes state with the root.
  std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
    if (&o != &root && !o.ActiveSelf()) return;  // stays inactive whatever its parent does
    if (active) {
      physics_->Add(o);
      if (o.audio && o.audio->PlayOnStart()) o.audio->Play();
    } else {
      physics_->Remove(o);
      for (const auto& c : o.Components()) c->StopAllSequences();
      if (o.audio) o.audio->Stop();
      // A control that turns inactive during a press gets no further drag or click, because
      // HandleControls stops when pressedControl_ is null.
      if (pressedControl_ == &o) pressedControl_ = nullptr;
      if (focusedField_ == &o) focusedField_ = nullptr;
    }
    for (SceneObject* child : o.Children()) visit(*child);
  };
  visit(root);
}

void Engine::ObjectMoved(SceneObject& root) {
  std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
    // A parent's move also moves its children in the world, so the whole subtree is visited.
    // Inactive objects are skipped, since physics does not hold them.
    if ((o.body || o.box) && o.ActiveInHierarchy()) physics_->Moved(o);
    for (SceneObject* child : o.Children()) visit(*child);
  };
  visit(root);
}

// ---- the frame ----

const std::vector<SceneObject*>& Engine::Live() {
  if (!liveDirty_) return live_;
  live_.clear();
  for (const Scene* s : {kept_.get(), scene_.get(), overlay_.get()}) {
    if (!s) continue;
    // Objects with neither components nor an animator are left out, as no pass has work for them.
    for (const auto& o : s->Objects())
      if ((!o->Components().empty() || o->animator) && o->ActiveInHierarchy() && !o->IsTemplate())
        live_.push_back(o.get());
  }
  liveDirty_ = false;
  return live_;
}

template <class F>
void Engine::ForEachActiveComponent(F&& f) {
  // A snapshot: components may copy objects or change activity as they run. An object
  // deactivated during the pass is skipped; one made during it waits for its Start().
  const std::vector<SceneObject*> live = Live();
  for (SceneObject* o : live) {
    const auto& components = o->Components();
    // Walked by index with the size read again each time, so the walk holds when a component is
    // added during the pass.
    for (size_t k = 0; k < components.size(); ++k) {
      // Tested before each component, because the one before it may have deactivated the object.
      if (!o->ActiveInHierarchy()) break;
      f(*components[k]);
    }
  }
}

void Engine::Frame(float dt) {
  deltaTime_ = dt;
  time_ += dt;
  ++frame_;
  // Comes first, so that this frame's updates already see what the posted work changed.
  DeliverPosted();
  // Read before the controls run: in the frame in which a button closes the overlay, input is
  // still withheld from the components.
  const bool overlayShown = OverlayShown();
  HandleControls();
  if (overlayShown) input_->Withhold();
  // Has to come before physics and updates, which pass over components that are not started.
  StartComponents();
  StepPhysics(dt);
  UpdateComponents();
  ResumeSequences();
  UpdateAnimators(dt);
  if (renderer_) renderer_->Render(*this);
  input_->EndFrame();
  // A load waits until here, so no pass is walking the objects of the scene being replaced.
  PerformPendingLoad();
}

DataStore& Engine::GetCloud() {
  // cloud_ is used when there is one; otherwise an offline store is made at the first request and
  // kept for later ones.
  if (cloud_) return *cloud_;
  if (!offlineCloud_) {
    // Made before the store, which keeps a reference to it.
    offlineTransport_ = std::make_unique<OfflineTransport>([this](std::function<void()> work) { Post(std::move(work)); });
    offlineCloud_ = std::make_unique<DataStore>(prefs_, *offlineTransport_, "");
  }
  return *offlineCloud_;
}

AdService& Engine::GetAds() {
  if (ads_) return *ads_;
  if (!offlineAds_) {
    offlineAdTransport_ = std::make_unique<OfflineTransport>([this](std::function<void()> work) { Post(std::move(work)); });
    offlineAds_ = std::make_unique<HouseAdProvider>(*this, *offlineAdTransport_, "");
  }
  return *offlineAds_;
}

SceneObject& Engine::AddOverlayObject(const std::string& name, SceneObject* parent) {
  SceneObject& object = overlay_->Add(std::make_unique<SceneObject>(nextObjectId_++, name));
  // The parent is set before Attach, which decides by activity in the hierarchy whether the object
  // joins physics.
  if (parent) object.SetParent(parent, false);
  Attach(object);
  return object;
}

bool Engine::OverlayShown() const {
  // Looking at the roots is enough, since an inactive root hides its children.
  for (const auto& o : overlay_->Objects())
    if (!o->Parent() && o->ActiveSelf()) return true;
  return false;
}

void Engine::Post(std::function<void()> work) {
  // The lock lets other threads post, such as a transport's worker.
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(work));
}

void Engine::DeliverPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    // Swapped out so that the work runs without the lock. Work that posts again does not block,
    // and what it posts runs in the next frame.
    work.swap(posted_);
  }
  for (auto& w : work) w();
}

void Engine::StartComponents() {
  // Starting may activate further objects (the timer shows the chosen climber): start those in
  // the same frame, until nothing new is left.
  bool startedAny = true;
  while (startedAny) {
    startedAny = false;
    ForEachActiveComponent([&](Component& c) {
      if (c.started_) return;
      c.started_ = true;
      startedAny = true;
      c.Start();
    });
  }
}

void Engine::StepPhysics(float dt) {
  // Frame time is saved up and spent in fixed steps: starting from no debt, a frame of 2.5 steps
  // runs two and leaves half a step for the next.
  physicsDebt_ += dt;
  int steps = 0;
  while (physicsDebt_ + kStepEpsilon >= kFixedStep && steps < kMaxStepsPerFrame) {
    physicsDebt_ -= kFixedStep;
    ++steps;
    ForEachActiveComponent([](Component& c) {
      if (c.started_) c.FixedUpdate();
    });
    // The list is reused, so it is emptied to keep the last step's events from being delivered
    // again.
    events_.clear();
    physics_->Step(kFixedStep, events_);
    for (const PhysicsEvent& e : events_) DispatchPhysicsEvent(e);
  }
  // At the limit the rest of the debt is dropped: the game falls behind real time instead of
  // carrying the backlog into later frames.
  if (steps == kMaxStepsPerFrame) physicsDebt_ = 0.0;
}

void Engine::DispatchPhysicsEvent(const PhysicsEvent& e) {
  auto deliver = [&](SceneObject& self, SceneObject& other, Vector2 normal) {
    const auto& components = self.Components();
    for (size_t k = 0; k < components.size(); ++k) {
      // A handler may deactivate its own object, whose remaining components then miss the event;
      // the other side is still told.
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
  // The second object sees the contact from its own side: a normal of (0, 1) for `a` is (0, -1)
  // for `b`.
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
    // Finished sequences are erased after the loop, so the indices hold while it runs. When the
    // object turns inactive, the return above skips this.
    std::erase_if(sequences, [](const Sequence& s) { return s.Done(); });
  });
}

void Engine::UpdateAnimators(float dt) {
  const std::vector<SceneObject*> live = Live();
  for (SceneObject* o : live) {
    if (!o->animator || !o->ActiveInHierarchy()) continue;
    const std::string& frame = o->animator->Advance(dt);
    // An object with both a sprite and an image has only its sprite changed.
    if (o->sprite) o->sprite->SetImage(frame);
    else if (o->image) o->image->SetPicture(frame);
  }
}

void Engine::PerformPendingLoad() {
  if (!pendingLoad_) return;
  // Copied and then cleared before loading, so a load that fails is not tried again in every
  // frame.
  const std::string name = *pendingLoad_;
  pendingLoad_.reset();
  try {
    LoadSceneNow(name);
  } catch (const LoadError& e) {
    // A broken scene file must not take the running game down with it.
    log_.Log(std::string("scene load failed: ") + e.what());
  }
}

// ---- controls ----

void Engine::HandleControls() {
  Input& in = *input_;
  if (in.PointerPressed()) HitTestPress(in.PointerPosition());
  // Kept in a local, because pressedControl_ is cleared below while the control is still needed.
  SceneObject* control = pressedControl_;
  if (!control) return;
  if (control->button) control->button->SetPressed(in.PointerHeld() || in.PointerPressed());
  // The release counts too, so the slider takes the pointer's last position.
  if (control->slider && (in.PointerHeld() || in.PointerReleased())) {
    const PixelRect r = ScreenRect::Resolve(*control, config_.screen);
    // The pointer's place along the width: x 150 on a slider that starts at 100 and is 200 wide
    // gives 0.25. Past the ends the value goes below 0 or above 1. The test avoids dividing by a
    // zero width.
    if (r.w > 0) control->slider->DragTo((in.PointerPosition().x - r.x) / r.w);
  }
  if (!in.PointerReleased()) return;
  pressedControl_ = nullptr;
  if (control->button) {
    control->button->SetPressed(false);
    const PixelRect r = ScreenRect::Resolve(*control, config_.screen);
    // A click needs the release over the same button; sliding off before letting go cancels it.
    if (r.Contains(in.PointerPosition()) && control->button->Interactable()) {
      // A copy, so the loop does not depend on the button's own list while the operations run.
      const std::vector<Binding> bindings = control->button->OnClick();
      for (const Binding& b : bindings) Invoke(b);
    }
  }
}

void Engine::HitTestPress(Vector2 pointer) {
  pressedControl_ = nullptr;
  SceneObject* hit = nullptr;
  // Later objects are drawn over earlier ones, so the last one under the pointer wins.
  for (SceneObject* o : AllObjects()) {
    if (o->IsTemplate() || !o->rect || !o->ActiveInHierarchy()) continue;
    const bool control = (o->button && o->button->Interactable()) || o->slider || o->inputField;
    const bool blocks = control || o->image;  // panels catch presses meant for what is behind
    if (!blocks) continue;
    // An image over an earlier control sets `hit` back to null, so a button covered by a panel
    // gets no press.
    if (ScreenRect::Resolve(*o, config_.screen).Contains(pointer)) hit = control ? o : nullptr;
  }
  // A press on empty space or on another control ends the current edit.
  if (focusedField_ && focusedField_ != hit) Focus(nullptr);
  if (!hit) return;
  pressedControl_ = hit;
  if (hit->inputField) Focus(hit);
}

void Engine::Focus(SceneObject* field) {
  if (focusedField_ && focusedField_->inputField) focusedField_->inputField->EndEdit();
  focusedField_ = field;
  if (field && field->inputField) field->inputField->Focus();
}

// ---- operations ----

void Engine::Invoke(const Binding& binding, const OperationArg& arg) {
  // Looked up at each call, so a binding whose object has been destroyed gives an error instead of
  // following an old pointer.
  SceneObject* target = FindById(binding.objectId);
  if (!target) throw std::runtime_error("control binding '" + binding.text + "': the object is gone");
  Component* c = target->GetComponent(binding.className);
  if (!c) throw std::runtime_error("'" + binding.objectPath + "' has no " + binding.className);
  // The component lists its operations anew for each call; a name that is not among them is an
  // error.
  Fields ops;
  c->Describe(ops);
  auto it = ops.Operations().find(binding.operation);
  if (it == ops.Operations().end())
    throw std::runtime_error(binding.className + " has no operation " + binding.operation);
  it->second.call(arg);
}

Component* Engine::SingleInstance(const std::string& className) const {
  Component* found = nullptr;
  for (SceneObject* o : AllObjects()) {
    if (o->IsTemplate() || !o->ActiveInHierarchy()) continue;
    for (const auto& c : o->Components()) {
      if (c->ClassName() != className) continue;
      // Two matches are an error, since taking one would make the result depend on the order of
      // the objects.
      if (found) throw std::runtime_error("several active " + className + " components");
      found = c.get();
    }
  }
  return found;
}

void Engine::Call(const std::string& className, const std::string& operation,
                  const std::string& arg) {
  Component* c = SingleInstance(className);
  if (!c) throw std::runtime_error("no active " + className + " in scene '" + ActiveSceneName() + "'");
  Fields ops;
  c->Describe(ops);
  auto it = ops.Operations().find(operation);
  if (it == ops.Operations().end())
    throw std::runtime_error(className + " has no operation " + operation);
  // The argument comes as text and is turned into what the operation takes; an operation without
  // an argument ignores it.
  switch (it->second.kind) {
    case OperationInfo::ArgKind::None: it->second.call({}); break;
    case OperationInfo::ArgKind::Float: {
      size_t used = 0;
      float v = 0.0f;
      try {
        v = std::stof(arg, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // stof accepts a number followed by other text, so the characters used must equal the
      // length: "1.5x" uses 3 of 4 and is refused.
      if (used == 0 || used != arg.size())
        throw std::runtime_error(className + "." + operation + " takes a number, not '" + arg + "'");
      it->second.call(v);
      break;
    }
    case OperationInfo::ArgKind::String: it->second.call(arg); break;
  }
}

// ---- app notifications ----

void Engine::NotifyAppPaused(bool paused) {
  // Does not test started_, unlike the passes for physics and updates, so a component may hear of
  // a pause before its Start().
  ForEachActiveComponent([paused](Component& c) { c.OnAppPaused(paused); });
}

void Engine::NotifyAppQuit() {
  ForEachActiveComponent([](Component& c) { c.OnAppQuit(); });
}

}  // namespace sky
