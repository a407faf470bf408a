#pragma once
#include <cstdint>

#include "platform/scene/component.h"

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
  // A newer scene's own sound controller has started: this one, kept alive from an earlier
  // scene, lets go of that scene's objects (music source, sliders) and of the tag "SE", so that
  // lookups find the newer one; it stays only to let a sound it plays run out.
  void Retire();

  float BgmVolume() const { return bgmVolume; }
  float SeVolume() const { return seVolume; }
  int32_t Count() const { return count; }
  bool Once() const { return once; }
  bool SelectedChara() const { return selectedChara; }

  // v floored to a tenth: 0.87 -> 0.8.
  static float FloorToTenth(float v);

 private:
  // Scene start, in order.
  void RetireOlderControllers();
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

  SceneObject* bgmSliderObj = nullptr;
  SceneObject* seSliderObj = nullptr;
  SceneObject* bgmObj = nullptr;
  AudioClip selectedSound;
  AudioClip closedSound;
  AudioClip selectedModeSound;
  AudioClip jumpSound;
  AudioClip countSound;
  AudioClip scoreSound;

  Slider* bgmSlider = nullptr;
  Slider* seSlider = nullptr;
  AudioSource* bgmController = nullptr;
  AudioSource* audio = nullptr;
  bool once = false;
  bool selectedChara = false;
  float bgmVolume = 1.0f;
  float preBgmVolume = 0.0f;  // both set from the store at scene start
  float seVolume = 0.9f;
  float preSeVolume = 0.9f;
  int32_t count = 0;
};

}  // namespace sky
