#pragma once

#include "climb/ta_timer.h"

namespace sky {

class MUPlayer1Controller;
class MUPlayer2Controller;
class SEController;

// The countdown and time limit of an online battle on this device. It is the Time Attack timer
// with these differences: it activates no climber; it looks for both climbers by their tags
// about ten times a second and counts down once it has seen both, playing the countdown sound
// itself; it releases and, when the time is up, ends both climbers in the same frame; the
// highlight comes at five seconds. The base's isReady is the limit running.
class MUTimer : public TATimer {
 public:
  static constexpr float kLookEvery = 0.1f;
  static constexpr int kBattleHighlightAt = 5;

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  bool CountDownStarted() const { return countDownStarted; }
  bool DoneCount() const { return isReady; }
  MUPlayer1Controller* Player1() const { return player1; }
  MUPlayer2Controller* Player2() const { return player2; }

 protected:
  void LookUpParts() override;
  void StartTimeLimit() override;
  int HighlightAt() const override { return kBattleHighlightAt; }
  void TimeUp() override;

 private:
  void LookForClimbers();
  bool BothClimbersSeen() const;

  SceneObject* seControllerObj = nullptr;
  SEController* seController = nullptr;
  MUPlayer1Controller* player1 = nullptr;
  MUPlayer2Controller* player2 = nullptr;
  bool countDownStarted = false;  // the countdown has been started
  float multiTime = 0.0f;
};

}  // namespace sky
