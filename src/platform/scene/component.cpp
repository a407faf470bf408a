/*
 * Connects a component to the engine through the object it is bound to, and holds its timed
 * sequences. The forwarding methods go through GetEngine(), which dereferences object_; that is
 * null until ComponentRegistry::Create sets it, so a constructor must not call them. Sequences
 * kept here are resumed by the engine's ResumeSequences.
 */
#include "platform/scene/component.h"

#include "platform/scene/engine.h"

namespace sky {

Engine& Component::GetEngine() const { return *object_->GetEngine(); }

void Component::StartSequence(Sequence sequence) {
  // Runs at once up to the first wait, as the caller expects its first steps to be done.
  Engine& engine = GetEngine();
  // During its first run the sequence is still a local, out of reach of sequences_.clear(). The
  // counter shows the stop instead: if it goes from 2 to 3 during Resume, the sequence is not
  // stored.
  const unsigned stops = stops_;
  sequence.Resume(engine.Time(), engine.FrameCount());
  // Stopped while it ran (its object deactivated): it must not go on when the object returns.
  if (!sequence.Done() && stops == stops_) sequences_.push_back(std::move(sequence));
}

void Component::StopAllSequences() {
  ++stops_;
  sequences_.clear();
}

float Component::DeltaTime() const { return GetEngine().DeltaTime(); }
double Component::Time() const { return GetEngine().Time(); }
Input& Component::GetInput() const { return GetEngine().GetInput(); }
Prefs& Component::GetPrefs() const { return GetEngine().GetPrefs(); }
Random& Component::GetRandom() const { return GetEngine().GetRandom(); }
TamperGuard& Component::GetGuard() const { return GetEngine().GetGuard(); }
SystemServices& Component::GetSystem() const { return GetEngine().GetSystem(); }
RoomService* Component::GetRooms() const { return GetEngine().GetRooms(); }
AudioOut& Component::GetAudio() const { return GetEngine().GetAudio(); }
const Settings& Component::GetSettings() const { return GetEngine().GetSettings(); }
DataStore& Component::GetCloud() const { return GetEngine().GetCloud(); }
void Component::Log(const std::string& line) const { GetEngine().GetLog().Log(line); }
SceneObject* Component::FindWithTag(const std::string& tag) const {
  return GetEngine().FindWithTag(tag);
}
std::vector<SceneObject*> Component::FindAllWithTag(const std::string& tag) const {
  return GetEngine().FindAllWithTag(tag);
}
SceneObject* Component::Find(const std::string& name) const { return GetEngine().Find(name); }
SceneObject& Component::Instantiate(const SceneObject& templ, Vector2 position) const {
  return GetEngine().Instantiate(templ, position);
}
// The object is deactivated at once but freed only near the end of the frame.
void Component::Destroy(SceneObject& object) const { GetEngine().Destroy(object); }
// Only notes the name: the scene changes at the end of the frame, and a later call before then
// replaces this one.
void Component::LoadScene(const std::string& name) const { GetEngine().LoadScene(name); }
const std::string& Component::ActiveSceneName() const { return GetEngine().ActiveSceneName(); }
void Component::KeepAlive(SceneObject& object) const { GetEngine().KeepAlive(object); }

}  // namespace sky
