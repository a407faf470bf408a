#include "shell/menu_controller.h"

#include "platform/gfx/sprite.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/image.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

int32_t MenuController::charactorNum = 1;

void MenuController::Describe(Fields& f) {
  f.Object("eagle1Obj", eagle1Obj_);
  f.Object("eagle2Obj", eagle2Obj_);
  f.Object("eagle3Obj", eagle3Obj_);
  f.Object("fadeOutObj", fadeOutObj_);
  f.Object("charactorTextObj", charactorTextObj_);
  f.Operation("CanSelect", [this](const std::string& mode) { CanSelect(mode); });
  f.Operation("Cancel", [this] { Cancel(); });
  f.Operation("SelectRabbit", [this] { SelectRabbit(); });
  f.Operation("SelecteSquirrel", [this] { SelecteSquirrel(); });
}

void MenuController::Start() {
  if (eagle1Obj_) {
    rabbitPos_ = eagle1Obj_->Position();
    rabbitSprite_ = eagle1Obj_->sprite.get();
  }
  if (eagle2Obj_) {
    squirrelPos_ = eagle2Obj_->Position();
    squirrelSprite_ = eagle2Obj_->sprite.get();
  }
  if (eagle3Obj_) {
    chestPos_ = eagle3Obj_->Position();
    chestSprite_ = eagle3Obj_->sprite.get();
  }
  if (fadeOutObj_) fadeOut_ = fadeOutObj_->image.get();
  tutorial_ = GetPrefs().GetBool(keys::kTutorial, false);
}

void MenuController::Update() {
  SelectCharactor();
  Back();
}

// The eagles' art faces left: flipped, an eagle flies to the right.
void MenuController::CanSelect(const std::string& mode) {
  Flip(rabbitSprite_, true);
  Flip(chestSprite_, true);
  Flip(squirrelSprite_, false);
  modeName_ = mode;
  isSelected_ = true;
  isCanceled_ = false;
}

void MenuController::Cancel() {
  Show(charactorTextObj_, false);
  Flip(rabbitSprite_, false);
  Flip(chestSprite_, false);
  Flip(squirrelSprite_, true);
  isSelected_ = false;
  isCanceled_ = true;
  once_ = true;
}

void MenuController::SelectRabbit() { Pick(1, selectedRabbit_); }

void MenuController::SelecteSquirrel() { Pick(2, selectedSquirrel_); }

// One pick per visit of the menu.
void MenuController::Pick(int32_t charactor, bool& selected) {
  if (!canTouched_) return;
  charactorNum = charactor;
  Show(fadeOutObj_, true);
  selected = true;
  canTouched_ = false;
  hasCarrot_ = GetPrefs().GetBool(keys::kHasCarrot, false);
}

void MenuController::SelectCharactor() {
  if (!isSelected_) return;
  FlyIn();
  BringChest();
  if (selectedRabbit_) RiseAndFade(eagle1Obj_, rabbitPos_);
  if (selectedSquirrel_) RiseAndFade(eagle2Obj_, squirrelPos_);
}

// The squirrel's eagle moves in step with the rabbit's, so it has no limit of its own.
void MenuController::FlyIn() {
  if (!once_) return;
  if (rabbitPos_.x < kArrivedX) {
    Move(eagle1Obj_, rabbitPos_, {kFlyInSpeed, 0.0f});
    Move(eagle2Obj_, squirrelPos_, {-kFlyInSpeed, 0.0f});
    return;
  }
  once_ = false;
  Show(charactorTextObj_, true);
}

void MenuController::BringChest() {
  if (modeName_ == names::kEndLessScene && chestPos_.x < kChestArrivedX)
    Move(eagle3Obj_, chestPos_, {kFlyInSpeed, 0.0f});
}

void MenuController::RiseAndFade(SceneObject* eagleObj, Vector2& pos) {
  if (fadeOut_alpha_ >= 1.0f) {
    OpenNextScene();
    return;
  }
  Move(eagleObj, pos, {0.0f, kRiseSpeed});
  FadeOut();
  if (hasCarrot_) Move(eagle3Obj_, chestPos_, {0.0f, kRiseSpeed});
}

void MenuController::FadeOut() {
  fadeOut_alpha_ += DeltaTime();
  if (fadeOut_) fadeOut_->SetColor(Color{0.0f, 0.0f, 0.0f, fadeOut_alpha_});
}

// Until the tutorial has been completed once it comes first, and then opens the chosen mode.
void MenuController::OpenNextScene() {
  if (tutorial_) {
    LoadScene(modeName_);
    return;
  }
  GetPrefs().SetString(keys::kTutorialName, modeName_);
  LoadScene(names::kTutorialScene);
}

void MenuController::Back() {
  if (!isCanceled_) return;
  if (rabbitPos_.x > kBackX) {
    Move(eagle1Obj_, rabbitPos_, {-kBackSpeed, 0.0f});
    Move(eagle2Obj_, squirrelPos_, {kBackSpeed, 0.0f});
  }
  if (chestPos_.x > kChestBackX) Move(eagle3Obj_, chestPos_, {-kChestBackSpeed, 0.0f});
}

void MenuController::Move(SceneObject* obj, Vector2& pos, Vector2 velocity) {
  pos += velocity * DeltaTime();
  if (obj) obj->SetPosition(pos);
}

void MenuController::Flip(Sprite* sprite, bool flip) {
  if (sprite) sprite->SetFlipX(flip);
}

void MenuController::Show(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace sky
