#include "shell/se_controller.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/slider.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

void SEController::Describe(Fields& f) {
  f.Object("bgmSliderObj", bgmSliderObj_);
  f.Object("seSliderObj", seSliderObj_);
  f.Object("bgmObj", bgmObj_);
  f.Clip("selectedSound", selectedSound_);
  f.Clip("closedSound", closedSound_);
  f.Clip("selectedModeSound", selectedModeSound_);
  f.Clip("jumpSound", jumpSound_);
  f.Clip("countSound", countSound_);
  f.Clip("scoreSound", scoreSound_);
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
  WriteFirstStartVolumes();
  TakeSliders();
  TakeSources();
  ApplyStoredVolumes();
  PlayCountDownInClimb();
}

// ---- scene start ----

// "loadedTA" is written by the leaderboard's first menu visit, which starts after this one.
void SEController::WriteFirstStartVolumes() {
  if (GetPrefs().GetBool(keys::kLoadedTA, false)) return;
  GetPrefs().SetFloat(keys::kSeVolume, kFirstSeVolume);
  GetPrefs().SetFloat(keys::kBgmVolume, kFirstBgmVolume);
}

// Only the menu has the volume sliders.
void SEController::TakeSliders() {
  if (!InMenu()) return;
  bgmSlider_ = bgmSliderObj_->slider.get();
  seSlider_ = seSliderObj_->slider.get();
}

void SEController::TakeSources() {
  bgmController_ = bgmObj_->audio.get();
  audio_ = Object().audio.get();
}

void SEController::ApplyStoredVolumes() {
  audio_->SetVolume(GetPrefs().GetFloat(keys::kSeVolume, 0.0f));
  bgmController_->SetVolume(GetPrefs().GetFloat(keys::kBgmVolume, 0.0f));
}

void SEController::PlayCountDownInClimb() {
  const std::string& scene = ActiveSceneName();
  if (scene == names::kEndLessScene || scene == names::kTimeAttackScene) PlayCountDown();
}

// ---- sounds ----

void SEController::PlayCountDown() { Play(countSound_); }

void SEController::PlayJumpSoung() { Play(jumpSound_); }

void SEController::PlayScoreSound() { Play(scoreSound_); }

// In the menu an open sound is never followed by a second one before a close.
void SEController::PlayOpenSound() {
  if (InMenu() && once_) return;
  Play(selectedSound_);
  once_ = true;
}

void SEController::PlayCloseSound() {
  if (InMenu() && !once_) return;
  Play(closedSound_);
  once_ = false;
}

void SEController::PlayCloseSound2() { Play(closedSound_); }

void SEController::PlayBoardSound() { Play(selectedModeSound_); }

// The join sound must outlive the menu, so the object goes on into the battle scene.
void SEController::PlayCharactor() {
  if (selectedChara_) return;
  KeepAlive(Object());
  Play(selectedModeSound_);
  selectedChara_ = true;
}

// ---- volumes ----

void SEController::SetUpVolume() {
  bgmSlider_->SetValue(GetPrefs().GetFloat(keys::kBgmVolume, 0.0f));
  seSlider_->SetValue(GetPrefs().GetFloat(keys::kSeVolume, 0.0f));
}

void SEController::ChangeVolume() {
  count_ += 1;
  bgmVolume_ = FloorToTenth(bgmSlider_->Value());
  seVolume_ = FloorToTenth(seSlider_->Value());
  ApplyBgmVolume();
  ApplySeVolume();
}

// The store is written only when the floored value really changed.
void SEController::ApplyBgmVolume() {
  if (bgmVolume_ == preBgmVolume_) return;
  preBgmVolume_ = bgmVolume_;
  GetPrefs().SetFloat(keys::kBgmVolume, bgmVolume_);
  bgmController_->SetVolume(bgmVolume_);
}

void SEController::ApplySeVolume() {
  if (seVolume_ == preSeVolume_) return;
  preSeVolume_ = seVolume_;
  GetPrefs().SetFloat(keys::kSeVolume, seVolume_);
  audio_->SetVolume(seVolume_);
  if (count_ >= kPreviewFromCall) PlayScoreSound();
}

float SEController::FloorToTenth(float v) { return std::floor(v * 10.0f) / 10.0f; }

// ---- helpers ----

bool SEController::InMenu() const { return ActiveSceneName() == names::kMenuScene; }

void SEController::Play(const AudioClip& clip) { audio_->PlayOneShot(clip); }

}  // namespace sky
