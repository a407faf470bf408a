#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace sky {

class TAPlayerController;
class Text;

// The start of a Time Attack climb and its time limit: activates the climber of the selected
// character, counts "3", "2", "1", then lets the climber move and runs the 30-second limit,
// showing the remaining seconds, highlighting the display once about three seconds are left,
// and ending the run when the time is up. Pausing does not stop the limit.
// It is the base of the Endless timer, which counts down the same way and has no limit.
class TATimer : public Component {
 public:
  static constexpr float kTimeLimit = 30.0f;
  static constexpr int32_t kCountFrom = 3;
  static constexpr int kHighlightAt = 3;  // whole seconds left
  static constexpr float kHighlightScale = 1.5f;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  bool IsReady() const { return isReady_; }
  bool Once() const { return once_; }
  float TimeLeft() const { return time_; }
  int32_t CharactorNum() const { return charactorNum_; }

 protected:
  // Scene start: the texts and both climbers' controllers.
  virtual void LookUpParts();
  // When the countdown ends, before the climber is let go: the time display and the limit.
  virtual void StartTimeLimit();

  void CopyCharactorNum();
  void ActivateSelectedClimber();
  void LookUpCountDownTexts();
  // The mode's climber class on both climber objects, whether active or not.
  template <class Climber>
  void LookUpClimbers() {
    rabbit_ = rabbitObj_->GetComponent<Climber>();
    squirrel_ = squirrelObj_->GetComponent<Climber>();
  }
  TAPlayerController* SelectedClimber() const;

  Sequence CountDown();
  void ShowCountDown(int32_t i);
  void EndCountDown();

  // Time limit steps, in the order Update() calls them.
  void CountTime();
  void ShowTime();
  void HighlightLastSeconds();
  void TimeUp();

  SceneObject* rabbitObj_ = nullptr;
  SceneObject* squirrelObj_ = nullptr;
  SceneObject* timerText1Obj_ = nullptr;
  SceneObject* timerText2Obj_ = nullptr;
  SceneObject* countDown1Obj_ = nullptr;
  SceneObject* countDown2Obj_ = nullptr;
  TAPlayerController* rabbit_ = nullptr;
  TAPlayerController* squirrel_ = nullptr;
  Text* timerText1_ = nullptr;
  Text* timerText2_ = nullptr;
  Text* countDownText1_ = nullptr;
  Text* countDownText2_ = nullptr;
  bool isReady_ = false;
  bool once_ = false;
  float time_ = kTimeLimit;
  int32_t charactorNum_ = 1;
};

}  // namespace sky
