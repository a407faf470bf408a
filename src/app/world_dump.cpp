#include "app/world_dump.h"

#include <set>

#include "platform/audio/audio_recorder.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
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
  j["name"] = o.Name();
  j["path"] = o.Path();
  j["tag"] = o.Tag();
  j["active"] = o.ActiveInHierarchy();
  j["activeSelf"] = o.ActiveSelf();
  j["parent"] = o.Parent() ? Json(o.Parent()->Id()) : Json(nullptr);
  j["position"] = Vec(o.Position());
  j["localPosition"] = Vec(o.LocalPosition());
  j["scale"] = Vec(o.LocalScale());
  if (o.text) j["text"] = o.text->Value();
  if (o.sprite) j["color"] = Colour(o.sprite->GetColor());
  else if (o.image) j["color"] = Colour(o.image->GetColor());
  else if (o.text) j["color"] = Colour(o.text->GetColor());
  if (o.sprite) {
    j["flipX"] = o.sprite->FlipX();
    j["image"] = o.sprite->Image();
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
  if (o.inputField) j["input"] = o.inputField->Value();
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
  d["scene"] = engine.ActiveSceneName();
  d["time"] = engine.Time();
  d["frame"] = engine.FrameCount();
  d["loads"] = engine.Loads();
  Json prefs = Json::object();
  const nlohmann::json stored = engine.GetPrefs().ToJson();
  for (const auto& [key, value] : stored.items()) prefs[key] = value;
  d["prefs"] = prefs;
  Json sounds = Json::array();
  for (const auto& p : audio.Plays())
    sounds.push_back({{"t", p.time}, {"clip", p.clip}, {"volume", p.volume}});
  d["sounds"] = sounds;
  d["log"] = engine.GetLog().Lines();
  d["opened"] = system.Opened();
  Json shared = Json::array();
  for (const auto& s : system.SharedItems()) shared.push_back({{"text", s.text}, {"url", s.url}});
  d["shared"] = shared;
  Json objects = Json::array();
  const std::vector<SceneObject*> all = engine.AllObjects();
  const std::set<const SceneObject*> live(all.begin(), all.end());
  for (const SceneObject* o : all)
    if (!o->IsTemplate()) objects.push_back(ObjectJson(*o, live));
  d["objects"] = objects;
  return d;
}

}  // namespace sky
