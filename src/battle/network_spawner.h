#pragma once
#include <memory>
#include <set>
#include <string>

#include "platform/scene/component.h"
#include "platform/net/room_listener.h"

namespace sky {

class NetworkView;

// Makes the scene objects of the room's network objects, by name, from the scene's templates
// of the same name: the ones this device creates (Create) and those of the other devices as the
// room service announces them. Each copy carries a NetworkObject, which gets its view before
// any of the copy's components start. Found by the name "Network".
class NetworkSpawner : public Component, public RoomListener {
 public:
  ~NetworkSpawner() override;
  void Describe(Fields& f) override;
  void Start() override;

  // A network object of this device at `position`, and its copy here; null when this device
  // is in no room or no template has the name.
  SceneObject* Create(const std::string& name, Vector2 position);

  // RoomListener
  void OnNetworkObjectCreated(NetworkView& view) override;

 private:
  SceneObject* Spawn(std::shared_ptr<NetworkView> view);
  const SceneObject* TemplateNamed(const std::string& name) const;
  // Whether another device's object may be shown here; a climber is put at its start.
  bool Admit(const std::string& name, Vector2& at);

  SceneObject* player1Prefab = nullptr;
  SceneObject* player2Prefab = nullptr;
  SceneObject* scaffoldPrefab = nullptr;
  RoomService* rooms_ = nullptr;
  std::set<int64_t> spawned_;
  bool otherClimber_ = false;
  int platformsFromOthers_ = 0;
  int refused_ = 0;
};

}  // namespace sky
