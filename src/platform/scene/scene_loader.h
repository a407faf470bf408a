#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/part_assets.h"
#include "platform/scene/scene.h"

namespace sky {

class Component;
class ComponentRegistry;
class JsonReader;

// Builds scenes from their files (scenes/NAME.json) and copies of templates:
//   {"scene": "Menu", "gravity": [0, -9.81], "include": ["templates/eagles.json"],
//    "objects": [{"name": "...", "tag": "...", "active": true, "template": false,
//                 "position": [x, y], "scale": [x, y], "sprite": {...}, "body": {...},
//                 "box": {...}, "animator": {"controller": "rabbit"}, "text": {...},
//                 "image": {...}, "button": {...}, "slider": {...}, "input": {...},
//                 "audio": {...}, "camera": {...}, "rect": {...},
//                 "components": [{"type": "Class", "fields": {"field": "Object name"}}],
//                 "children": [...]}]}
// An object's parts are those of the kinds of part (PartKind), each under its kind's key and
// read by its kind; the class of each kind describes its value.
// "objects" is required (it may be empty). An included file (path under scenes/) holds
// "objects", which become templates, and may include further files; each file is read once.
// Objects nest at most 100 levels deep and stay within 1000000 units of the origin; a box sits
// within 1000 units of its object.
// Errors are LoadErrors that name the scene, the object and the field.
class SceneLoader : private PartAssets {
 public:
  SceneLoader(const ComponentRegistry& registry, std::filesystem::path scenesDir,
              std::filesystem::path assetsDir);
  ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  // The scene named `name`. `gravity` receives the file's world gravity.
  std::unique_ptr<Scene> Load(const std::string& name, Vector2& gravity, int& nextId);
  // A copy of an object of `scene` (a template, a placed object or a copy), made from its file
  // description and added as a root object; run-time changes to the original are not copied.
  // References inside the copy point to the copy's own objects first, then to the scene's.
  SceneObject& Copy(Scene& scene, const SceneObject& original, int& nextId);

 private:
  struct PendingComponent;
  struct Build;
  struct Includes;
  class Resolver;

  // The included files of `file`, and theirs, in the order their objects are made.
  void Include(const JsonReader& file, Includes& includes);
  static const nlohmann::json& Objects(const JsonReader& file);

  SceneObject& Create(Build& build, const nlohmann::json& desc, SceneObject* parent,
                      bool inTemplate, const std::string& pathPrefix);
  void LoadParts(SceneObject& object, const nlohmann::json& desc, const std::string& where);
  void Bind(Build& build);
  // What the kinds of part read besides their values.
  const std::filesystem::path& AssetsDir() const override { return assetsDir_; }
  bool ClipExists(const std::string& name) const override;
  std::shared_ptr<const void>& Shared(const std::string& key) override;

  const ComponentRegistry& registry_;
  std::filesystem::path scenesDir_;
  std::filesystem::path assetsDir_;
  std::vector<std::string> objectKeys_;
  std::map<std::string, std::shared_ptr<const void>> shared_;  // assets the parts share
};

}  // namespace sky
