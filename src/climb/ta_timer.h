#pragma once
#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/guard/protected.h"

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

  bool IsReady() const { return isReady; }
  bool Once() const { return once; }
  float TimeLeft() const { return time; }
  int32_t CharactorNum() const { return charactorNum; }

 protected:
  // The fields of this mode's timer, after the two climbers: here the time display and the
  // countdown texts.
  virtual void DescribeModeFields(Fields& f);
  // Scene start: the texts and both climbers' controllers.
  virtual void LookUpParts();
  // When the countdown ends, before the climber is let go: the time display and the limit.
  virtual void StartTimeLimit();
  // Whole seconds left at which the display is highlighted.
  virtual int HighlightAt() const { return kHighlightAt; }

  void CopyCharactorNum();
  void ActivateSelectedClimber();
  void LookUpCountDownTexts();
  // The mode's climber class on both climber objects, whether active or not.
  template <class Climber>
  void LookUpClimbers() {
    rabbit = rabbitObj->GetComponent<Climber>();
    squirrel = squirrelObj->GetComponent<Climber>();
  }
  TAPlayerController* SelectedClimber() const;

  Sequence CountDown();
  void ShowCountDown(int32_t i);
  void EndCountDown();

  // Time limit steps, in the order Update() calls them.
  void CountTime();
  void ShowTime();
  void HighlightLastSeconds();
  // The limit has run out: the run of the climber ends.
  virtual void TimeUp();

  SceneObject* rabbitObj = nullptr;
  SceneObject* squirrelObj = nullptr;
  SceneObject* timerText1Obj = nullptr;
  SceneObject* timerText2Obj = nullptr;
  SceneObject* countDown1Obj = nullptr;
  SceneObject* countDown2Obj = nullptr;
  TAPlayerController* rabbit = nullptr;
  TAPlayerController* squirrel = nullptr;
  Text* timerText1 = nullptr;
  Text* timerText2 = nullptr;
  Text* countDownText1 = nullptr;
  Text* countDownText2 = nullptr;
  ProtectedBool isReady = false;
  bool once = false;
  ProtectedFloat time = kTimeLimit;
  ProtectedInt charactorNum = 1;
};

}  // namespace sky
