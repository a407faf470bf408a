/*
 * Turns the state of a running engine into one JSON object and writes it out as text. Make gathers
 * the run's own data first (scene, prefs, sounds, log, opened and shared items), then calls
 * ObjectJson for each object that is not a template. Objects refer to each other by id, both for
 * parents and for the references their components hold. Write takes the finished JSON and needs no
 * engine.
 */
#include "app/world_dump.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>

#include "platform/audio/audio_recorder.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/base/utf8_text.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/cloud/data_store.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace sky {

namespace {

using Json = nlohmann::ordered_json;

Json Vec(Vector2 v) { return Json::array({v.x, v.y}); }
// Texts set at run time (from scripts, players or files) may hold bytes that are no UTF-8; they
// are kept as "\xHH" so that the dump can always be written.
Json SafeText(const std::string& s) { return Utf8Text::Escaped(s); }
Json Colour(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

const char* BodyTypeName(BodyType t) {
  switch (t) {
    case BodyType::Dynamic: return "dynamic";
    case BodyType::Static: return "static";
    case BodyType::Kinematic: return "kinematic";
  }
  // Reached only by a value outside the enumeration.
  return "dynamic";
}

// `live`: the objects of the loaded scenes. A component kept alive across a load may still hold
// a reference into the scene that went; that object is gone, so it is dumped as null.
Json ObjectJson(const SceneObject& o, const std::set<const SceneObject*>& live) {
  Json j;
  j["id"] = o.Id();
  j["name"] = SafeText(o.Name());
  j["path"] = SafeText(o.Path());
  j["tag"] = SafeText(o.Tag());
  j["active"] = o.ActiveInHierarchy();
  j["activeSelf"] = o.ActiveSelf();
  j["parent"] = o.Parent() ? Json(o.Parent()->Id()) : Json(nullptr);
  j["position"] = Vec(o.Position());
  j["localPosition"] = Vec(o.LocalPosition());
  j["scale"] = Vec(o.LocalScale());
  // Keys for parts are written only when the object has that part, so a reader must test for a key
  // before using it.
  if (o.GetPart<Text>()) j["text"] = SafeText(o.GetPart<Text>()->Value());
  // One colour per object, taken from the first part found: sprite, then image, then text. An
  // object with both an image and a text shows the image's colour.
  if (o.GetPart<Sprite>()) j["color"] = Colour(o.GetPart<Sprite>()->GetColor());
  else if (o.GetPart<Image>()) j["color"] = Colour(o.GetPart<Image>()->GetColor());
  else if (o.GetPart<Text>()) j["color"] = Colour(o.GetPart<Text>()->GetColor());
  if (o.GetPart<Sprite>()) {
    j["flipX"] = o.GetPart<Sprite>()->FlipX();
    j["image"] = SafeText(o.GetPart<Sprite>()->Image());
  }
  if (o.GetPart<Body>()) {
    j["velocity"] = Vec(o.GetPart<Body>()->Velocity());
    j["bodyType"] = BodyTypeName(o.GetPart<Body>()->Type());
  }
  if (o.GetPart<Box>()) {
    j["box"] = {{"enabled", o.GetPart<Box>()->Enabled()},
                {"trigger", o.GetPart<Box>()->IsTrigger()},
                {"offset", Vec(o.GetPart<Box>()->Offset())},
                {"size", Vec(o.GetPart<Box>()->Size())}};
  }
  if (o.GetPart<Animator>()) {
    Json a;
    for (const auto& [name, value] : o.GetPart<Animator>()->Bools()) a[name] = value;
    // Starts as an object so that an animator without triggers gives {} and not null.
    Json triggers = Json::object();
    for (const auto& [name, count] : o.GetPart<Animator>()->TriggerCounts()) triggers[name] = count;
    a["triggers"] = triggers;
    a["state"] = o.GetPart<Animator>()->State();
    j["animator"] = a;
  }
  if (o.GetPart<Slider>()) j["slider"] = o.GetPart<Slider>()->Value();
  if (o.GetPart<InputField>()) j["input"] = SafeText(o.GetPart<InputField>()->Value());
  if (!o.Components().empty()) {
    Json components = Json::array();
    for (const auto& c : o.Components()) {
      // Describe is the same call that names a component's fields for the scene; here it fills a
      // fresh Fields only to list which objects the component refers to.
      Fields refs;
      c->Describe(refs);
      Json r = Json::object();
      // The pointer is looked up before it is followed, since its object may already be destroyed.
      // An unset reference is not in the set either and also becomes null.
      for (const auto& [field, target] : refs.References())
        r[field] = live.count(target) ? Json(target->Id()) : Json(nullptr);
      components.push_back({{"type", c->ClassName()}, {"refs", r}});
    }
    j["components"] = components;
  }
  return j;
}

}  // namespace

nlohmann::ordered_json WorldDump::Make(Engine& engine, const AudioRecorder& audio,
                                       const SystemRecorder& system) {
  // An ordered_json keeps keys in the order they are added, so the order of the assignments below
  // is the order in the text.
  Json d;
  d["scene"] = SafeText(engine.ActiveSceneName());
  d["time"] = engine.Time();
  d["frame"] = engine.FrameCount();
  Json loads = Json::array();
  for (const std::string& scene : engine.Loads()) loads.push_back(SafeText(scene));
  d["loads"] = loads;
  Json prefs = Json::object();
  // Kept in a named variable because items() only refers to the JSON it walks; a temporary could
  // be gone before the loop ends. A plain json sorts its keys, so prefs come out in key order.
  const nlohmann::json stored = engine.GetPrefs().ToJson();
  // The data store token is a secret: the dump says only that there is one.
  for (const auto& [key, value] : stored.items())
    prefs[key] = key == DataStore::kTokenKey ? Json("(set)") : Json(value);
  d["prefs"] = prefs;
  Json sounds = Json::array();
  for (const auto& p : audio.Plays())
    sounds.push_back({{"t", p.time}, {"clip", SafeText(p.clip)}, {"volume", p.volume}});
  d["sounds"] = sounds;
  d["log"] = engine.GetLog().Lines();
  Json opened = Json::array();
  for (const std::string& url : system.Opened()) opened.push_back(SafeText(url));
  d["opened"] = opened;
  Json shared = Json::array();
  for (const auto& s : system.SharedItems()) shared.push_back({{"text", SafeText(s.text)}, {"url", SafeText(s.url)}});
  d["shared"] = shared;
  Json objects = Json::array();
  const std::vector<SceneObject*> all = engine.AllObjects();
  // Templates are in this set although they are left out of the list below, so a reference to a
  // template still gives its id, one that no listed object has.
  const std::set<const SceneObject*> live(all.begin(), all.end());
  for (const SceneObject* o : all)
    if (!o->IsTemplate()) objects.push_back(ObjectJson(*o, live));
  d["objects"] = objects;
  return d;
}

void WorldDump::Write(const nlohmann::ordered_json& dump, const std::string& file) {
  // The text is complete before the file is opened, so a dump that fails to serialise leaves an
  // existing file untouched.
  const std::string text = dump.dump(1) + "\n";
  if (file == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file);
}

}  // namespace sky
