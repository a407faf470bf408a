#include "shell/se_controller.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/slider.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

void SEController::Describe(Fields& f) {
  f.Object("bgmSliderObj", bgmSliderObj);
  f.Object("seSliderObj", seSliderObj);
  f.ObjectWith<AudioSource>("bgmObj", bgmObj);
  f.Part("audio", Object().GetPart<AudioSource>());
  f.Clip("selectedSound", selectedSound);
  f.Clip("closedSound", closedSound);
  f.Clip("selectedModeSound", selectedModeSound);
  f.Clip("jumpSound", jumpSound);
  f.Clip("countSound", countSound);
  f.Clip("scoreSound", scoreSound);
  f.Operation("PlayCountDown", [this] { PlayCountDown(); });
  f.Operation("PlayJumpSoung", [this] { PlayJumpSoung(); });
  f.Operation("PlayScoreSound", [this] { PlayScoreSound(); });
  f.Operation("PlayOpenSound", [this] { PlayOpenSound(); });
  f.Operation("PlayCloseSound", [this] { PlayCloseSound(); });
  f.Operation("PlayCloseSound2", [this] { PlayCloseSound2(); });
  f.Operation("PlayBoardSound", [this] { PlayBoardSound(); });
  f.Operation("PlayCharactor", [this] { PlayCharactor(); });
  f.Operation("SetUpVolume", [this] { SetUpVolume(); });
  // Sliders pass their new value; ChangeVolume reads both sliders itself.
  f.Operation("ChangeVolume", [this] { ChangeVolume(); });
}

void SEController::Start() {
  RetireOlderControllers();
  WriteFirstStartVolumes();
  TakeSliders();
  TakeSources();
  ApplyStoredVolumes();
  PlayCountDownInClimb();
}

// ---- scene start ----

// Only a controller kept alive from an earlier scene has started before this one.
void SEController::RetireOlderControllers() {
  for (SceneObject* obj : FindAllWithTag(names::kSETag))
    if (auto* older = obj->GetComponent<SEController>(); older && older != this && older->Started())
      older->Retire();
}

void SEController::Retire() {
  bgmSliderObj = nullptr;
  seSliderObj = nullptr;
  bgmObj = nullptr;
  bgmSlider = nullptr;
  seSlider = nullptr;
  bgmController = nullptr;
  Object().SetTag("");
}

// "loadedTA" is written by the leaderboard's first menu visit, which starts after this one.
void SEController::WriteFirstStartVolumes() {
  if (GetPrefs().GetBool(keys::kLoadedTA, false)) return;
  GetPrefs().SetFloat(keys::kSeVolume, kFirstSeVolume);
  GetPrefs().SetFloat(keys::kBgmVolume, kFirstBgmVolume);
}

// Only the menu has the volume sliders.
void SEController::TakeSliders() {
  if (!InMenu()) return;
  // A menu without them (or without their slider parts) shows no volumes to set.
  bgmSlider = bgmSliderObj ? bgmSliderObj->GetPart<Slider>() : nullptr;
  seSlider = seSliderObj ? seSliderObj->GetPart<Slider>() : nullptr;
}

void SEController::TakeSources() {
  bgmController = bgmObj->GetPart<AudioSource>();
  audio = Object().GetPart<AudioSource>();
}

// What is applied here is the last applied value a slider change is compared with: starting
// from 0 instead, the visit's first change to a music volume below 0.1 was taken for no change.
void SEController::ApplyStoredVolumes() {
  preSeVolume = GetPrefs().GetFloat(keys::kSeVolume, 0.0f);
  preBgmVolume = GetPrefs().GetFloat(keys::kBgmVolume, 0.0f);
  audio->SetVolume(preSeVolume);
  bgmController->SetVolume(preBgmVolume);
}

void SEController::PlayCountDownInClimb() {
  const std::string& scene = ActiveSceneName();
  if (scene == names::kEndLessScene || scene == names::kTimeAttackScene) PlayCountDown();
}

// ---- sounds ----

void SEController::PlayCountDown() { Play(countSound); }

void SEController::PlayJumpSoung() { Play(jumpSound); }

void SEController::PlayScoreSound() { Play(scoreSound); }

// In the menu an open sound is never followed by a second one before a close.
void SEController::PlayOpenSound() {
  if (InMenu() && once) return;
  Play(selectedSound);
  once = true;
}

void SEController::PlayCloseSound() {
  if (InMenu() && !once) return;
  Play(closedSound);
  once = false;
}

// A close sound too: after it the open sound is no longer the last one played, so the next
// panel (the settings after the friend battle's back button) opens with its sound.
void SEController::PlayCloseSound2() {
  Play(closedSound);
  once = false;
}

void SEController::PlayBoardSound() { Play(selectedModeSound); }

// The join sound must outlive the menu, so the object goes on into the battle scene.
void SEController::PlayCharactor() {
  if (selectedChara) return;
  KeepAlive(Object());
  Play(selectedModeSound);
  selectedChara = true;
}

// ---- volumes ----

// Showing the stored values is no change of volume: it neither counts, stores nor previews.
void SEController::SetUpVolume() {
  if (!bgmSlider || !seSlider) return;
  bgmSlider->SetValueWithoutNotify(GetPrefs().GetFloat(keys::kBgmVolume, 0.0f));
  seSlider->SetValueWithoutNotify(GetPrefs().GetFloat(keys::kSeVolume, 0.0f));
}

void SEController::ChangeVolume() {
  if (!bgmSlider || !seSlider) return;
  count += 1;
  bgmVolume = FloorToTenth(bgmSlider->Value());
  seVolume = FloorToTenth(seSlider->Value());
  ApplyBgmVolume();
  ApplySeVolume();
}

// The store is written only when the floored value really changed.
void SEController::ApplyBgmVolume() {
  if (bgmVolume == preBgmVolume) return;
  preBgmVolume = bgmVolume;
  GetPrefs().SetFloat(keys::kBgmVolume, bgmVolume);
  if (bgmController) bgmController->SetVolume(bgmVolume);
}

void SEController::ApplySeVolume() {
  if (seVolume == preSeVolume) return;
  preSeVolume = seVolume;
  GetPrefs().SetFloat(keys::kSeVolume, seVolume);
  audio->SetVolume(seVolume);
  if (count >= kPreviewFromCall) PlayScoreSound();
}

float SEController::FloorToTenth(float v) { return std::floor(v * 10.0f) / 10.0f; }

// ---- helpers ----

bool SEController::InMenu() const { return ActiveSceneName() == names::kMenuScene; }

void SEController::Play(const AudioClip& clip) { audio->PlayOneShot(clip); }

}  // namespace sky
