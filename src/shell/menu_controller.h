#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/vector2.h"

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

  static int32_t GetCharactorNum() { return charactorNum; }

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  // `mode` is the scene of the chosen mode: "TimeAttack" or "EndLess".
  void CanSelect(const std::string& mode);
  void Cancel();
  void SelectRabbit();
  void SelecteSquirrel();

  static int32_t charactorNum;

 private:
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
  static void Flip(Sprite* sprite, bool flip);
  static void Show(SceneObject* obj, bool shown);

  SceneObject* eagle1Obj_ = nullptr;
  SceneObject* eagle2Obj_ = nullptr;
  SceneObject* eagle3Obj_ = nullptr;
  SceneObject* fadeOutObj_ = nullptr;
  SceneObject* charactorTextObj_ = nullptr;

  Sprite* rabbitSprite_ = nullptr;
  Sprite* squirrelSprite_ = nullptr;
  Sprite* chestSprite_ = nullptr;
  Image* fadeOut_ = nullptr;
  Vector2 rabbitPos_;
  Vector2 squirrelPos_;
  Vector2 chestPos_;
  bool isSelected_ = false;
  bool isCanceled_ = false;
  bool once_ = true;
  bool canTouched_ = true;
  bool selectedRabbit_ = false;
  bool selectedSquirrel_ = false;
  bool hasCarrot_ = false;
  float fadeOut_alpha_ = 0.0f;
  std::string modeName_;
  bool tutorial_ = false;
};

}  // namespace sky
