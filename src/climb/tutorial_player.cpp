#include "climb/tutorial_player.h"

#include "platform/physics/contact.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/image.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

// Input is taken from the start: there is no countdown.
TutorialPlayer::TutorialPlayer() { isReady = true; }

void TutorialPlayer::DescribeModeFields(Fields& f) {
  f.Object("scaffold1Obj", scaffold1Obj, Fields::Need::Required);
  f.Object("scaffold2Obj", scaffold2Obj, Fields::Need::Required);
  f.Object("fingerRightObj", fingerRightObj, Fields::Need::Required);
  f.Object("fingerLeftObj", fingerLeftObj, Fields::Need::Required);
  f.Object("finger1Obj", finger1Obj, Fields::Need::Required);
  f.Object("finger2Obj", finger2Obj, Fields::Need::Required);
  f.Object("fingerDownObj", fingerDownObj, Fields::Need::Required);
  f.ObjectWith<Image>("fadeOutObj", fadeOutObj);
}

// No platform is generated: the tutorial's platforms are placed in the scene.
void TutorialPlayer::Start() {
  LookUpParts();
  fadeOut_Color = fadeOutObj->GetPart<Image>();
  name = GetPrefs().GetString(keys::kTutorialName, "");
}

// After the climber's own steps of the frame; the pause flag they test stays clear, since the
// tutorial has no pause operation.
// Once the fade runs nothing is left to teach, and no gesture may stop it half-way.
bool TutorialPlayer::UseGestures() { return isFadeOut || TeachGestures(); }

void TutorialPlayer::AfterGestures() {
  BlinkFinger();
  FadeOut();
}

void TutorialPlayer::OnCollisionEnter(const Contact& contact) {
  // No platform request: the landing only settles the climber and the camera.
  if (IsLanding()) Land();
  // On every contact, also a repeated one.
  if (contact.other && contact.other->CompareTag(names::kScaffoldTag)) {
    Show(scaffold1Obj, true);
    Show(fingerLeftObj, true);
  }
}

void TutorialPlayer::OnTriggerExit(SceneObject& other) {
  if (other.CompareTag(names::kScaffoldTag) || other.CompareTag(kScaffold1Tag)) MakeSolid();
}

void TutorialPlayer::CanReady() { isReady = true; }

// No pause controls to hide and no waiting: the camera's finish starts at once.
void TutorialPlayer::MoveCamera() {
  if (!EndOnce()) return;
  StopRun();
  ClearCameraNow();
}

// ---- lessons ----

// The lengths stay until the next release or landing, so a gesture other than the one being
// taught keeps stopping the frame until the pointer is released again (a tap only on its
// release frame, since the straight jump needs a release).
bool TutorialPlayer::TeachGestures() {
  if (WantsDropThrough()) {
    if (!canDown) return false;
    TeachDropThrough();
  }
  if (WantsJumpRight()) {
    if (!canRight) return false;
    TeachJumpRight();
  }
  if (WantsJumpLeft()) {
    if (!canLeft) return false;
    TeachJumpLeft();
  }
  if (WantsJumpUp()) {
    if (!canUp) return false;
    TeachJumpUp();
  }
  return true;
}

void TutorialPlayer::TeachDropThrough() {
  DropThrough();
  Show(fingerDownObj, false);
  canDown = false;
  Show(fadeOutObj, true);
  isFadeOut = true;
}

void TutorialPlayer::TeachJumpRight() {
  JumpRight();
  Show(fingerRightObj, false);
  canRight = false;
  canLeft = true;
}

void TutorialPlayer::TeachJumpLeft() {
  JumpLeft();
  Show(fingerLeftObj, false);
  Show(scaffold2Obj, true);
  canLeft = false;
  canUp = true;
  canFinger = true;
}

void TutorialPlayer::TeachJumpUp() {
  JumpUp();
  canUp = false;
  canDown = true;
  canFinger = false;
  Show(finger1Obj, false);
  Show(finger2Obj, false);
  Show(fingerDownObj, true);
}

// The tap hint's two pictures take turns every half second, the first picture first.
void TutorialPlayer::BlinkFinger() {
  if (!canFinger) return;
  time += DeltaTime();
  if (!(time > kFingerInterval)) return;
  if (isFinger1) {
    Show(finger1Obj, true);
    Show(finger2Obj, false);
    isFinger1 = false;
    isFinger2 = true;
  } else if (isFinger2) {
    Show(finger1Obj, false);
    Show(finger2Obj, true);
    isFinger1 = true;
    isFinger2 = false;
  }
  time = 0.0f;
}

// About one second to black; the frame after it is black the tutorial ends.
void TutorialPlayer::FadeOut() {
  if (!isFadeOut) return;
  if (alpha < 1.0f) {
    alpha += DeltaTime();
    fadeOut_Color->SetColor(Color{0.0f, 0.0f, 0.0f, alpha});
  } else {
    FinishTutorial();
  }
}

void TutorialPlayer::FinishTutorial() {
  GetPrefs().SetBool(keys::kTutorial, true);
  LoadScene(name);
}

void TutorialPlayer::Show(SceneObject* obj, bool shown) { obj->SetActive(shown); }

}  // namespace sky
