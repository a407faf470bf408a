/*
 * Turns scene files into Scene objects, and kept descriptions into copies, in two phases. Create
 * walks the JSON depth first, adding each object with its parts and components and noting which
 * components and controls refer to others by name. Bind then fills those references in, once every
 * object exists, so a field may name an object that comes later in the file. Both phases share a
 * Build, whose scope makes names inside a template or copy resolve there first. The JSON must
 * outlive the build, because pending fields and object sources point into it.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/component.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/part_kind.h"
#include "platform/base/file_text.h"
#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"

namespace sky {

namespace fs = std::filesystem;

// A component whose fields wait for Bind. `fields` points into the description rather than holding
// a copy of it.
struct SceneLoader::PendingComponent {
  Component* component;
  SceneObject* object;
  const nlohmann::json* fields;
  std::string where;
  SceneObject* scope;  // the template or copy the object belongs to, if any
};

// The state of one Load or Copy, passed down the recursion in Create. It is initialised by
// position, so the order of its members matters.
struct SceneLoader::Build {
  Scene& scene;
  int& nextId;
  std::vector<PendingComponent> pending;
  std::vector<std::pair<SceneObject*, SceneObject*>> controls;  // object, scope
  SceneObject* scope = nullptr;  // root of the template or copy being built
  bool copying = false;
  int depth = 0;  // of the object being built: 0 for a root object
};

// The files a scene includes, each once, those an included file includes before it.
struct SceneLoader::Includes {
  struct File {
    std::shared_ptr<const nlohmann::json> document;
    std::string where;  // "scene 'S', include 'a.json', include 'b.json'"
  };
  // An included file comes after those it includes: if a.json includes b.json, the list is b, a.
  std::vector<File> files;
  // Files read to the end. Meeting one of these again is harmless and skipped, while meeting one
  // in `chain` is a cycle and an error.
  std::vector<std::string> seen;
  std::vector<std::string> chain;  // the files being read, outermost first
};

// Resolves the names that fields and control bindings use: inside the scope first (the
// template or copy the object belongs to), then among the scene's objects.
class SceneLoader::Resolver : public FieldResolver {
 public:
  Resolver(const SceneLoader& loader, Scene& scene, SceneObject* scope)
      : loader_(loader), scene_(scene), scope_(scope) {}

  // A live object wins over a template of the same name. Two live objects with that name are an
  // error unless the scope already settled it.
  SceneObject& ResolveObject(const std::string& field, const std::string& name) override {
    if (SceneObject* inScope = FindInScope(name)) return *inScope;
    if (SceneObject* live = FindInScene(field, name, false)) return *live;
    if (SceneObject* templ = FindInScene(field, name, true)) return *templ;
    throw LoadError("field '" + field + "': no object '" + name + "'");
  }

  // Ignores the scope and accepts only the top object of a template: one whose parent is a
  // template too is refused.
  SceneObject& ResolveTemplate(const std::string& field, const std::string& name) override {
    SceneObject* templ = FindInScene(field, name, true);
    if (!templ || (templ->Parent() && templ->Parent()->IsTemplate()))
      throw LoadError("field '" + field + "': no template '" + name + "'");
    return *templ;
  }

  AudioClip ResolveClip(const std::string& field, const std::string& name) override {
    if (!loader_.ClipExists(name))
      throw LoadError("field '" + field + "': no sound '" + name + "' under assets/sounds or assets/music");
    return AudioClip{name};
  }

 private:
  // The scope's root can be named as well as anything below it; a path here starts below the root,
  // as FindChild reads it.
  SceneObject* FindInScope(const std::string& name) const {
    if (!scope_) return nullptr;
    if (scope_->Name() == name) return scope_;
    return scope_->FindChild(name);
  }

  // A name with a slash must equal the whole path from the root: "Menu/Play" doesn't match
  // "Canvas/Menu/Play". The search goes on after a match, because a second one makes the name
  // ambiguous. Returns null when nothing matches.
  SceneObject* FindInScene(const std::string& field, const std::string& name, bool templates) {
    const bool byPath = name.find('/') != std::string::npos;
    SceneObject* found = nullptr;
    for (const auto& o : scene_.Objects()) {
      if (o->IsTemplate() != templates) continue;
      if (!(byPath ? o->Path() == name : o->Name() == name)) continue;
      if (found)
        throw LoadError("field '" + field + "': several objects are named '" + name +
                        "'; write its path (Parent/Child)");
      found = o.get();
    }
    return found;
  }

  const SceneLoader& loader_;
  Scene& scene_;
  SceneObject* scope_;
};

namespace {

// Deeper nesting is a mistake in the file, and every pass over the tree recurses per level.
constexpr int kMaxDepth = 100;
// Counts the included files open at once, without the scene file itself: 16 in a chain are read, a
// 17th is refused.
constexpr size_t kMaxIncludeDepth = 16;
// Farther from the origin than this, positions lose the precision the physics needs.
constexpr float kMaxDistance = 1e6f;

// The keys of an object's description: its own and those of the parts of the program's kinds.
std::vector<std::string> ObjectKeys() {
  // Naming the engine's kinds links their files, and so registers them, in every program that
  // reads scenes, whether or not its other code uses each kind.
  static_cast<void>(PartKind::Engine());
  std::vector<std::string> keys = {"name", "tag", "active", "template", "position", "scale",
                                   "components", "children"};
  for (const PartKind* kind : PartKind::All()) keys.push_back(kind->Key());
  return keys;
}

// Failures to read and to parse both become LoadErrors that start with `what`, so the message says
// which scene or include asked for the file.
nlohmann::json ReadJsonFile(const fs::path& path, const std::string& what) {
  std::string text;
  try {
    text = FileText::Read(path);
  } catch (const LoadError& e) {
    throw LoadError(what + ": " + e.what());
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    int line = 1, column = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') { ++line; column = 1; } else { ++column; }
    }
    throw LoadError(what + ": " + path.filename().string() + ":" + std::to_string(line) + ":" +
                    std::to_string(column) + ": not valid JSON");
  }
}

}  // namespace

// The list of allowed keys is made once here, so a kind must be registered before the loader is
// constructed for objects to use its key.
SceneLoader::SceneLoader(const ComponentRegistry& registry, fs::path scenesDir, fs::path assetsDir)
    : registry_(registry),
      scenesDir_(std::move(scenesDir)),
      assetsDir_(std::move(assetsDir)),
      objectKeys_(ObjectKeys()) {}

SceneLoader::~SceneLoader() = default;

// `name` has no folder or extension: "jump" is looked for as sounds/jump.snd, then
// music/jump.tune. Names with a slash or ".." count as missing before a path is built.
bool SceneLoader::ClipExists(const std::string& name) const {
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos)
    return false;
  return fs::exists(assetsDir_ / "sounds" / (name + ".snd")) ||
         fs::exists(assetsDir_ / "music" / (name + ".tune"));
}

// An unknown key gets an empty entry, which the caller fills through the reference. Entries of a
// std::map don't move, so the reference stays valid as other keys are added.
std::shared_ptr<const void>& SceneLoader::Shared(const std::string& key) { return shared_[key]; }

// Included objects are created before the scene's own, so they get the lower ids and come first in
// the scene. `nextId` is the caller's counter and advances by one for each object.
std::unique_ptr<Scene> SceneLoader::Load(const std::string& name, Vector2& gravity, int& nextId) {
  const std::string what = "scene '" + name + "'";
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
    throw LoadError(what + ": not a scene name");
  auto document = std::make_shared<const nlohmann::json>(
      ReadJsonFile(scenesDir_ / (name + ".json"), what));
  const nlohmann::json& file = *document;
  JsonReader top(file, what);
  top.OnlyKeys({"scene", "gravity", "include", "objects"});
  gravity = top.Vec2("gravity", Vector2{0.0f, -9.81f});

  auto scene = std::make_unique<Scene>(name);
  Build build{*scene, nextId, {}, {}, nullptr, false};
  // Kept before any object is made, since sources and pending fields point into this document.
  scene->KeepDocument(document);
  Includes includes;
  Include(top, includes);
  for (const auto& inc : includes.files) {
    scene->KeepDocument(inc.document);
    // Reading "objects" from a const document needs the key to exist; Include has already checked
    // that through Objects().
    for (const auto& desc : (*inc.document)["objects"]) Create(build, desc, nullptr, true, inc.where);
  }
  for (const auto& desc : Objects(top)) Create(build, desc, nullptr, false, what);
  Bind(build);
  return scene;
}

const nlohmann::json& SceneLoader::Objects(const JsonReader& file) {
  if (!file.Has("objects")) file.Fail("objects", "missing: a scene file lists its objects (\"objects\": [])");
  const nlohmann::json& objects = file.Part()["objects"];
  if (!objects.is_array()) file.Fail("objects", "expected a list");
  return objects;
}

// Reads the included files depth first, appending to `includes`. Unlike a scene's name, an include
// may contain slashes, but it can't be absolute or contain "..".
void SceneLoader::Include(const JsonReader& file, Includes& includes) {
  for (const std::string& include : file.Strings("include")) {
    if (include.find("..") != std::string::npos || include.empty() || include[0] == '/')
      file.Fail("include", "'" + include + "' is not a file under scenes/");
    const std::string where = file.Where() + ", include '" + include + "'";
    if (std::find(includes.chain.begin(), includes.chain.end(), include) != includes.chain.end())
      throw LoadError(where + ": includes itself");
    if (std::find(includes.seen.begin(), includes.seen.end(), include) != includes.seen.end())
      continue;
    if (includes.chain.size() >= kMaxIncludeDepth)
      throw LoadError(where + ": includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
    auto document = std::make_shared<const nlohmann::json>(ReadJsonFile(scenesDir_ / include, where));
    JsonReader inner(*document, where);
    inner.OnlyKeys({"include", "objects"});
    // Called only for its checks, so that a missing or malformed list is reported with the include
    // chain in the message.
    Objects(inner);
    includes.chain.push_back(include);
    // Recursing before this file is appended puts the files it depends on ahead of it.
    Include(inner, includes);
    includes.chain.pop_back();
    includes.seen.push_back(include);
    includes.files.push_back({std::move(document), where});
  }
}

// Throws when the scene holds no description for `original`. The result has no parent, even if the
// original had one, and its source is the live description, so it can be copied in turn.
SceneObject& SceneLoader::Copy(Scene& scene, const SceneObject& original, int& nextId) {
  const nlohmann::json* source = scene.Source(original);
  if (!source)
    throw LoadError("scene '" + scene.Name() + "': '" + original.Path() + "' can't be copied");
  // With `copying` set, the copy's root becomes the scope even though it isn't a template.
  Build build{scene, nextId, {}, {}, nullptr, true};
  // A copy is live even when its original is a template (or a template's child).
  const nlohmann::json& live = scene.LiveCopy(*source);
  SceneObject& root = Create(build, live, nullptr, false, "scene '" + scene.Name() + "'");
  Bind(build);
  return root;
}

// Adds one object and then, recursively, its children, which gives the scene its depth-first
// order. The reference returned stays valid as the scene grows, because the scene's vector holds
// pointers to the objects.
SceneObject& SceneLoader::Create(Build& build, const nlohmann::json& desc, SceneObject* parent,
                                 bool inTemplate, const std::string& sceneWhat) {
  if (!desc.is_object()) throw LoadError(sceneWhat + ": an object must be a JSON object");
  // Checked by hand, before there is a JsonReader, because the reader's error prefix needs the
  // object's name and path.
  if (!desc.contains("name") || !desc["name"].is_string() ||
      desc["name"].get<std::string>().empty())
    throw LoadError(sceneWhat + ", object under '" + (parent ? parent->Path() : "") +
                    "': name: expected a non-empty string");
  const std::string name = desc["name"].get<std::string>();
  const std::string path = parent ? parent->Path() + "/" + name : name;
  const std::string where = sceneWhat + ", object '" + path + "'";
  JsonReader r(desc, where);
  r.OnlyKeys(objectKeys_);

  auto owned = std::make_unique<SceneObject>(build.nextId++, name);
  SceneObject& object = build.scene.Add(std::move(owned));
  build.scene.SetSource(object, desc);
  // A child of a template is a template whatever its own flag says.
  object.SetTemplate(inTemplate || r.Bool("template", false));
  object.SetTag(r.String("tag", ""));
  object.SetActive(r.Bool("active", true));
  object.SetLocalPosition(r.Vec2("position", {}));
  object.SetLocalScale(r.Vec2("scale", {1.0f, 1.0f}));
  // The position read from the file is already relative to the parent, so it is kept as it is: (2,
  // 0) under an unscaled parent at (10, 0) ends up at (12, 0).
  if (parent) object.SetParent(parent, false);
  const Vector2 at = object.Position();
  // Written as a negated "within range" because comparisons with NaN are false: a NaN position is
  // refused too, which a plain "greater than" test would let through.
  if (!(std::fabs(at.x) <= kMaxDistance && std::fabs(at.y) <= kMaxDistance))
    r.Fail("position", "places the object farther than 1000000 units from the origin");

  SceneObject* outerScope = build.scope;
  // Only the outermost template or the copy's root opens a scope; a template nested inside one
  // keeps the outer scope.
  if (!build.scope && (object.IsTemplate() || build.copying)) build.scope = &object;
  // Comes after the transform and parent are set, so a kind's reader gets an object that already
  // has its place in the tree.
  LoadParts(object, desc, where);
  if (object.GetPart<Button>() || object.GetPart<Slider>() || object.GetPart<InputField>())
    build.controls.emplace_back(&object, build.scope);

  if (desc.contains("components")) {
    if (!desc["components"].is_array()) r.Fail("components", "expected a list");
    for (const auto& c : desc["components"]) {
      JsonReader cr(c, where + ", components");
      cr.OnlyKeys({"type", "fields"});
      const std::string type = cr.String("type", "");
      auto component = registry_.Create(type, object);
      if (!component) cr.Fail("type", "no component class '" + type + "'");
      Component& added = object.AddComponent(std::move(component));
      // Static because the pending entry keeps a pointer to it until Bind runs.
      static const nlohmann::json kNoFields = nlohmann::json::object();
      const nlohmann::json* fields = c.contains("fields") ? &c["fields"] : &kNoFields;
      build.pending.push_back({&added, &object, fields, where + ", " + type, build.scope});
    }
  }
  if (desc.contains("children")) {
    if (!desc["children"].is_array()) r.Fail("children", "expected a list");
    // Roots are at depth 0, so an object at depth 99 is on the hundredth level and may have only
    // an empty list of children.
    if (build.depth + 1 >= kMaxDepth && !desc["children"].empty())
      r.Fail("children", "objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
    ++build.depth;
    for (const auto& child : desc["children"]) Create(build, child, &object, object.IsTemplate(), sceneWhat);
    --build.depth;
  }
  // Restored so that the next sibling doesn't resolve its names inside this object's template.
  build.scope = outerScope;
  return object;
}

// Goes by the kinds' order, not the file's, so a reader can rely on parts of earlier kinds being
// set on the object. A key whose value is null counts as absent.
void SceneLoader::LoadParts(SceneObject& object, const nlohmann::json& desc,
                            const std::string& where) {
  const std::vector<const PartKind*>& kinds = PartKind::All();
  for (const PartKind* kind : kinds) {
    auto it = desc.find(kind->Key());
    if (it == desc.end() || it->is_null()) continue;
    object.SetPart(*kind, kind->Read(*it, where, *this, object));
  }
  // A separate pass, because a rule may look at kinds read after its own. Rules also run on
  // objects that lack the kind's part.
  for (const PartKind* kind : kinds) kind->CheckRule(object, where);
}

// Needs every object and component of the build to be in place. Component fields are filled first,
// then the controls' bindings are resolved and checked.
void SceneLoader::Bind(Build& build) {
  for (auto& p : build.pending) {
    Resolver resolver(*this, build.scene, p.scope);
    try {
      Fields fields(*p.fields, resolver);
      p.component->Describe(fields);
      // Describe takes the fields the class declares, so what is left over afterwards is a name
      // the class doesn't know, such as a misspelt one.
      for (const std::string& extra : fields.Unconsumed())
        throw LoadError("field '" + extra + "': " + p.component->ClassName() + " has no such field");
    } catch (const LoadError& e) {
      // The inner error names only the field; this adds the scene, object and component.
      throw LoadError(p.where + ", " + e.what());
    }
  }
  for (auto& [object, scope] : build.controls) {
    Resolver resolver(*this, build.scene, scope);
    const std::string where = "scene '" + build.scene.Name() + "', object '" + object->Path() + "'";
    // Turns each binding's path into an object pointer and id, then checks that the object has the
    // named component and operation, so a wrong name fails at load rather than on the first click.
    auto resolve = [&](std::vector<Binding>& bindings, const char* field) {
      for (Binding& b : bindings) {
        try {
          b.object = &resolver.ResolveObject(field, b.objectPath);
          b.objectId = b.object->Id();
        } catch (const LoadError& e) {
          throw LoadError(where + ", " + e.what());
        }
        Component* c = b.object->GetComponent(b.className);
        if (!c)
          throw LoadError(where + ", " + field + ": '" + b.objectPath + "' has no component " + b.className);
        // Has no values or resolver; describing into it only collects the operations the component
        // declares.
        Fields ops;
        c->Describe(ops);
        if (!ops.Operations().count(b.operation))
          throw LoadError(where + ", " + field + ": " + b.className + " has no operation " + b.operation);
      }
    };
    if (object->GetPart<Button>()) resolve(object->GetPart<Button>()->OnClick(), "button.onClick");
    if (object->GetPart<Slider>()) resolve(object->GetPart<Slider>()->OnValueChanged(), "slider.onValueChanged");
    if (object->GetPart<InputField>()) {
      resolve(object->GetPart<InputField>()->OnValueChanged(), "input.onValueChanged");
      resolve(object->GetPart<InputField>()->OnEndEdit(), "input.onEndEdit");
    }
  }
}

}  // namespace sky
