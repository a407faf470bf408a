#pragma once
#include <cstdint>

#include "platform/core/component.h"

namespace sky {

class AudioSource;
class Slider;

// Plays the game's sound effects, all as one-shots on its own audio source at the effects
// volume, and applies the stored effects and music volumes at every scene start. In the menu it
// also drives the two volume sliders: a change applies at once, is stored floored to a tenth,
// and previews the effects volume with the score sound.
class SEController : public Component {
 public:
  static constexpr float kFirstSeVolume = 0.9f;
  static constexpr float kFirstBgmVolume = 1.0f;
  static constexpr int32_t kPreviewFromCall = 2;  // the first change of a visit never previews

  void Describe(Fields& f) override;
  void Start() override;

  void PlayCountDown();
  void PlayJumpSoung();
  void PlayScoreSound();
  // In the menu the open and close sounds alternate; elsewhere they always play.
  void PlayOpenSound();
  void PlayCloseSound();
  void PlayCloseSound2();
  void PlayBoardSound();
  // Once per component: keeps this object alive across scene loads and plays the join sound,
  // which goes on while the battle scene loads.
  void PlayCharactor();
  void SetUpVolume();
  // Every change of either slider; reads both.
  void ChangeVolume();

  float BgmVolume() const { return bgmVolume_; }
  float SeVolume() const { return seVolume_; }
  int32_t Count() const { return count_; }
  bool Once() const { return once_; }
  bool SelectedChara() const { return selectedChara_; }

  // v floored to a tenth: 0.87 -> 0.8.
  static float FloorToTenth(float v);

 private:
  // Scene start, in order.
  void WriteFirstStartVolumes();
  void TakeSliders();
  void TakeSources();
  void ApplyStoredVolumes();
  void PlayCountDownInClimb();

  // ChangeVolume steps.
  void ApplyBgmVolume();
  void ApplySeVolume();

  bool InMenu() const;
  void Play(const AudioClip& clip);

  SceneObject* bgmSliderObj_ = nullptr;
  SceneObject* seSliderObj_ = nullptr;
  SceneObject* bgmObj_ = nullptr;
  AudioClip selectedSound_;
  AudioClip closedSound_;
  AudioClip selectedModeSound_;
  AudioClip jumpSound_;
  AudioClip countSound_;
  AudioClip scoreSound_;

  Slider* bgmSlider_ = nullptr;
  Slider* seSlider_ = nullptr;
  AudioSource* bgmController_ = nullptr;
  AudioSource* audio_ = nullptr;
  bool once_ = false;
  bool selectedChara_ = false;
  float bgmVolume_ = 1.0f;
  float preBgmVolume_ = 0.0f;
  float seVolume_ = 0.9f;
  float preSeVolume_ = 0.9f;
  int32_t count_ = 0;
};

}  // namespace sky
