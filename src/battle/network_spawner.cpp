#include "battle/network_spawner.h"

#include "battle/mu_game_controller.h"
#include "battle/network_bounds.h"
#include "battle/network_object.h"
#include "platform/net/network_view.h"
#include "platform/net/room_service.h"

namespace sky {

NetworkSpawner::~NetworkSpawner() {
  if (rooms_) rooms_->RemoveListener(this);
}

void NetworkSpawner::Describe(Fields& f) {
  f.Template("player1Prefab", player1Prefab);
  f.Template("player2Prefab", player2Prefab);
  f.Template("scaffoldPrefab", scaffoldPrefab);
}

void NetworkSpawner::Start() {
  rooms_ = GetRooms();
  if (!rooms_) return;
  rooms_->AddListener(this);
  // Objects the room already knew before this scene listened.
  for (const auto& view : rooms_->Views())
    if (!view->IsMine()) Spawn(view);
}

SceneObject* NetworkSpawner::Create(const std::string& name, Vector2 position) {
  if (!rooms_ || !TemplateNamed(name)) return nullptr;
  std::shared_ptr<NetworkView> view = rooms_->Instantiate(name, position);
  return view ? Spawn(std::move(view)) : nullptr;
}

void NetworkSpawner::OnNetworkObjectCreated(NetworkView& view) {
  for (const auto& v : rooms_->Views())
    if (v.get() == &view) Spawn(v);
}

SceneObject* NetworkSpawner::Spawn(std::shared_ptr<NetworkView> view) {
  if (!spawned_.insert(view->Id()).second) return nullptr;
  const SceneObject* templ = TemplateNamed(view->Name());
  if (!templ) {
    Log("network object " + view->Name() + ": no template of that name");
    return nullptr;
  }
  Vector2 at = view->Position();
  if (!view->IsMine() && !Admit(view->Name(), at)) {
    if (refused_++ == 0) Log("network object " + view->Name() + " of another device refused: not one this game makes");
    return nullptr;
  }
  SceneObject& copy = Instantiate(*templ, at);
  if (auto* net = copy.GetComponent<NetworkObject>()) net->Attach(std::move(view));
  else Log("network object " + templ->Name() + ": the template has no NetworkObject");
  return &copy;
}

// Another device may show this one climber and platforms where the game puts them, nothing
// else: one climber of the player this device is not, at its start, and platforms in the lanes
// at whole heights, up to what a battle can make.
bool NetworkSpawner::Admit(const std::string& name, Vector2& at) {
  if (name == MUGameController::kPlayer1 || name == MUGameController::kPlayer2) {
    const bool player1 = name == MUGameController::kPlayer1;
    if (otherClimber_ || player1 == rooms_->IsMasterClient()) return false;
    otherClimber_ = true;
    at = player1 ? MUGameController::kPlayer1Start : MUGameController::kPlayer2Start;
    return true;
  }
  if (!NetworkBounds::IsPlatformPlace(at) || platformsFromOthers_ >= NetworkBounds::kMostPlatformsFromOthers)
    return false;
  ++platformsFromOthers_;
  return true;
}

const SceneObject* NetworkSpawner::TemplateNamed(const std::string& name) const {
  for (const SceneObject* t : {player1Prefab, player2Prefab, scaffoldPrefab})
    if (t && t->Name() == name) return t;
  return nullptr;
}

}  // namespace sky
