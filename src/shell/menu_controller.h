#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/component.h"
#include "platform/base/vector2.h"
#include "platform/guard/protected.h"
#include "shell/menu_lobby.h"

namespace sky {

class Image;
class Sprite;

// The menu's character selection. When a mode is chosen two eagles fly in carrying the rabbit
// and the squirrel (in Endless a third brings the chest); a tap on a character records it in
// the class-wide `charactorNum` (1 = rabbit, 2 = squirrel, kept across scene changes), its eagle
// rises while the screen fades to black, and the mode's scene opens — or the tutorial, until
// it has been completed once. Cancelling sends the eagles back out of view.
class MenuController : public Component {
 public:
  // Speeds in world units per second; x limits of the fly-in and the fly-out.
  static constexpr float kFlyInSpeed = 6.0f;
  static constexpr float kArrivedX = -1.3f;
  static constexpr float kChestArrivedX = -0.1f;
  static constexpr float kRiseSpeed = 4.0f;
  static constexpr float kBackSpeed = 7.0f;
  static constexpr float kChestBackSpeed = 13.0f;
  static constexpr float kBackX = -5.5f;
  static constexpr float kChestBackX = -7.2f;

  // The class-wide choice of climber, this run's (1 = rabbit, 2 = squirrel).
  static ProtectedInt& charactorNum(Engine& engine);
  static int32_t GetCharactorNum(Engine& engine) { return charactorNum(engine); }

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  // `mode` is the scene of the chosen mode: "TimeAttack" or "EndLess".
  void CanSelect(const std::string& mode);
  void Cancel();
  void SelectRabbit();
  void SelecteSquirrel();
  // A character can be picked from the choice of a mode until a pick or a cancel.
  bool CanPick() const { return isSelected && canTouched; }
  // The battle lobby, started by the matchmaking (OnlineController).
  void StartWaiting(int32_t num, const std::string& name) { lobby.StartWaiting(num, name); }
  void StartMulti(int32_t num) { lobby.StartMulti(num); }


 private:
  ProtectedInt& charactorNum() const { return charactorNum(GetEngine()); }
  // Per-frame steps, in order.
  void SelectCharactor();
  void Back();

  void FlyIn();
  void BringChest();
  // The picked character's eagle rises during the fade; the scene changes once it is black.
  void RiseAndFade(SceneObject* eagleObj, Vector2& pos);
  void FadeOut();
  void OpenNextScene();
  void Pick(int32_t charactor, bool& selected);
  void Move(SceneObject* obj, Vector2& pos, Vector2 velocity);
  // The sprite is `eagleObj`'s; nothing changes while it already faces that way.
  static void Flip(SceneObject* eagleObj, Sprite* sprite, bool flip);

  MenuLobby lobby;
  SceneObject* eagle1Obj = nullptr;
  SceneObject* eagle2Obj = nullptr;
  SceneObject* eagle3Obj = nullptr;
  SceneObject* fadeOutObj = nullptr;
  SceneObject* charactorTextObj = nullptr;

  Sprite* rabbitSprite = nullptr;
  Sprite* squirrelSprite = nullptr;
  Sprite* chestSprite = nullptr;
  Image* fadeOut = nullptr;
  Vector2 rabbitPos;
  Vector2 squirrelPos;
  Vector2 chestPos;
  bool isSelected = false;
  bool isCanceled = false;
  bool chestLeaving = false;  // the chest's eagle flies out, from a cancel until it is out of view
  bool once = true;
  bool canTouched = true;
  bool selectedRabbit = false;
  bool selectedSquirrel = false;
  bool hasCarrot = false;
  float fadeOut_alpha = 0.0f;
  std::string modeName;
  bool tutorial = false;
};

}  // namespace sky
