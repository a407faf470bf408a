#include "shell/menu_controller.h"

#include "platform/gfx/sprite.h"
#include "platform/scene/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/image.h"
#include "shell/charactor.h"
#include "shell/class_wide.h"
#include "shell/menu_parts.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

using menu::Show;

ProtectedInt& MenuController::charactorNum(Engine& engine) {
  return engine.Shared().At(class_wide::kCharactorNum.name);
}

void MenuController::Describe(Fields& f) {
  f.Object("eagle1Obj", eagle1Obj);
  f.Object("eagle2Obj", eagle2Obj);
  f.Object("eagle3Obj", eagle3Obj);
  f.Object("fadeOutObj", fadeOutObj);
  f.Object("charactorTextObj", charactorTextObj);
  lobby.Describe(f);
  f.Operation("CanSelect", [this](const std::string& mode) { CanSelect(mode); });
  f.Operation("Cancel", [this] { Cancel(); });
  f.Operation("SelectRabbit", [this] { SelectRabbit(); });
  f.Operation("SelecteSquirrel", [this] { SelecteSquirrel(); });
}

void MenuController::Start() {
  if (eagle1Obj) {
    rabbitPos = eagle1Obj->Position();
    rabbitSprite = eagle1Obj->GetPart<Sprite>();
  }
  if (eagle2Obj) {
    squirrelPos = eagle2Obj->Position();
    squirrelSprite = eagle2Obj->GetPart<Sprite>();
  }
  if (eagle3Obj) {
    chestPos = eagle3Obj->Position();
    chestSprite = eagle3Obj->GetPart<Sprite>();
  }
  if (fadeOutObj) fadeOut = fadeOutObj->GetPart<Image>();
  tutorial = GetPrefs().GetBool(keys::kTutorial, false);
  lobby.Start(*this, fadeOutObj);
}

void MenuController::Update() {
  lobby.WaitForPlayer1(fadeOut_alpha, [this] { FadeOut(); });
  lobby.WaitForPlayer2();
  SelectCharactor();
  Back();
}

// The eagles' art faces left: flipped, an eagle flies to the right. What an eagle carries
// turns with it (see Flip).
void MenuController::CanSelect(const std::string& mode) {
  // Endless calls the chest back; any other mode lets it finish flying out, facing its way.
  if (mode == names::kEndLessScene) chestLeaving = false;
  Flip(eagle1Obj, rabbitSprite, true);
  if (!chestLeaving) Flip(eagle3Obj, chestSprite, true);
  Flip(eagle2Obj, squirrelSprite, false);
  modeName = mode;
  isSelected = true;
  isCanceled = false;
}

void MenuController::Cancel() {
  Show(charactorTextObj, false);
  Flip(eagle1Obj, rabbitSprite, false);
  Flip(eagle3Obj, chestSprite, false);
  Flip(eagle2Obj, squirrelSprite, true);
  isSelected = false;
  isCanceled = true;
  once = true;
  chestLeaving = true;
}

void MenuController::SelectRabbit() { Pick(charactor::kRabbit, selectedRabbit); }

void MenuController::SelecteSquirrel() { Pick(charactor::kSquirrel, selectedSquirrel); }

// One pick per visit of the menu.
void MenuController::Pick(int32_t charactor, bool& selected) {
  if (!canTouched) return;
  charactorNum() = charactor;
  Show(fadeOutObj, true);
  selected = true;
  canTouched = false;
  hasCarrot = GetPrefs().GetBool(keys::kHasCarrot, false);
}

void MenuController::SelectCharactor() {
  if (!isSelected) return;
  FlyIn();
  BringChest();
  if (selectedRabbit) RiseAndFade(eagle1Obj, rabbitPos);
  if (selectedSquirrel) RiseAndFade(eagle2Obj, squirrelPos);
}

// The squirrel's eagle moves in step with the rabbit's, so it has no limit of its own.
void MenuController::FlyIn() {
  if (!once) return;
  if (rabbitPos.x < kArrivedX) {
    Move(eagle1Obj, rabbitPos, {kFlyInSpeed, 0.0f});
    Move(eagle2Obj, squirrelPos, {-kFlyInSpeed, 0.0f});
    return;
  }
  once = false;
  Show(charactorTextObj, true);
}

void MenuController::BringChest() {
  if (modeName == names::kEndLessScene && chestPos.x < kChestArrivedX)
    Move(eagle3Obj, chestPos, {kFlyInSpeed, 0.0f});
}

void MenuController::RiseAndFade(SceneObject* eagleObj, Vector2& pos) {
  if (fadeOut_alpha >= 1.0f) {
    OpenNextScene();
    return;
  }
  Move(eagleObj, pos, {0.0f, kRiseSpeed});
  FadeOut();
  if (hasCarrot) Move(eagle3Obj, chestPos, {0.0f, kRiseSpeed});
}

void MenuController::FadeOut() {
  fadeOut_alpha += DeltaTime();
  if (fadeOut) fadeOut->SetColor(Color{0.0f, 0.0f, 0.0f, fadeOut_alpha});
}

// Until the tutorial has been completed once it comes first, and then opens the chosen mode.
void MenuController::OpenNextScene() {
  if (tutorial) {
    LoadScene(modeName);
    return;
  }
  GetPrefs().SetString(keys::kTutorialName, modeName);
  LoadScene(names::kTutorialScene);
}

// The chest's fly-out does not end with the cancel: Time Attack chosen again at once would
// otherwise leave it half-way, at the view's edge, for the rest of the visit.
void MenuController::Back() {
  if (isCanceled && rabbitPos.x > kBackX) {
    Move(eagle1Obj, rabbitPos, {-kBackSpeed, 0.0f});
    Move(eagle2Obj, squirrelPos, {kBackSpeed, 0.0f});
  }
  if (!chestLeaving) return;
  if (chestPos.x > kChestBackX) Move(eagle3Obj, chestPos, {-kChestBackSpeed, 0.0f});
  else chestLeaving = false;
}

void MenuController::Move(SceneObject* obj, Vector2& pos, Vector2 velocity) {
  pos += velocity * DeltaTime();
  if (obj) obj->SetPosition(pos);
}

void MenuController::Flip(SceneObject* eagleObj, Sprite* sprite, bool flip) {
  if (!sprite || sprite->FlipX() == flip) return;
  sprite->SetFlipX(flip);
  // The rider mirrors about the eagle: its art turns and it hangs on the other side.
  for (SceneObject* rider : eagleObj->Children()) {
    if (rider->GetPart<Sprite>()) rider->GetPart<Sprite>()->SetFlipX(!rider->GetPart<Sprite>()->FlipX());
    const Vector2 at = rider->LocalPosition();
    rider->SetLocalPosition({-at.x, at.y});
  }
}

}  // namespace sky
