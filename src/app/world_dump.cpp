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
  if (o.text) j["text"] = SafeText(o.text->Value());
  if (o.sprite) j["color"] = Colour(o.sprite->GetColor());
  else if (o.image) j["color"] = Colour(o.image->GetColor());
  else if (o.text) j["color"] = Colour(o.text->GetColor());
  if (o.sprite) {
    j["flipX"] = o.sprite->FlipX();
    j["image"] = SafeText(o.sprite->Image());
  }
  if (o.body) {
    j["velocity"] = Vec(o.body->Velocity());
    j["bodyType"] = BodyTypeName(o.body->Type());
  }
  if (o.box) {
    j["box"] = {{"enabled", o.box->Enabled()},
                {"trigger", o.box->IsTrigger()},
                {"offset", Vec(o.box->Offset())},
                {"size", Vec(o.box->Size())}};
  }
  if (o.animator) {
    Json a;
    for (const auto& [name, value] : o.animator->Bools()) a[name] = value;
    Json triggers = Json::object();
    for (const auto& [name, count] : o.animator->TriggerCounts()) triggers[name] = count;
    a["triggers"] = triggers;
    a["state"] = o.animator->State();
    j["animator"] = a;
  }
  if (o.slider) j["slider"] = o.slider->Value();
  if (o.inputField) j["input"] = SafeText(o.inputField->Value());
  if (!o.Components().empty()) {
    Json components = Json::array();
    for (const auto& c : o.Components()) {
      Fields refs;
      c->Describe(refs);
      Json r = Json::object();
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
  Json d;
  d["scene"] = SafeText(engine.ActiveSceneName());
  d["time"] = engine.Time();
  d["frame"] = engine.FrameCount();
  Json loads = Json::array();
  for (const std::string& scene : engine.Loads()) loads.push_back(SafeText(scene));
  d["loads"] = loads;
  Json prefs = Json::object();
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
  const std::set<const SceneObject*> live(all.begin(), all.end());
  for (const SceneObject* o : all)
    if (!o->IsTemplate()) objects.push_back(ObjectJson(*o, live));
  d["objects"] = objects;
  return d;
}

void WorldDump::Write(const nlohmann::ordered_json& dump, const std::string& file) {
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
