#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/sequence.h"
#include "platform/base/vector2.h"

namespace sky {

class Component;
class SceneObject;

// The battle lobby of the menu: an eagle carries this device's climber in from the left and
// drops it, the waiting text (with the keyword of a friend battle) comes up; when the opponent
// is in the room a second eagle carries the other climber in from the right and drops it, the
// found text replaces the waiting one, the screen fades to black and "Multi" opens. The
// matchmaking starts each half (StartWaiting, StartMulti); MenuController owns the lobby, binds
// its fields and runs its two steps first in every frame.
class MenuLobby {
 public:
  static constexpr float kCarrySpeed = 2.5f;
  static constexpr float kPlayer1DropX = -1.0f;
  static constexpr float kRabbitEagleAwayX = 4.5f;
  static constexpr float kPlayer2DropX = 1.0f;
  static constexpr float kTextDelay = 1.0f;
  static constexpr const char* kKeywordPrefix = "合言葉：";

  void Describe(Fields& f);
  // `owner` runs the lobby's timed sequence; `fadeOutObj` is the menu's black overlay.
  void Start(Component& owner, SceneObject* fadeOutObj);

  void StartWaiting(int32_t num, const std::string& name);
  void StartMulti(int32_t num);

  // Per-frame steps, in this order. `fadeOut` runs one step of the menu's fade.
  void WaitForPlayer1(float fadeOut_alpha, const std::function<void()>& fadeOut);
  void WaitForPlayer2();

  int32_t BattleMode() const { return battleMode; }

 private:
  Sequence MoveAgain();
  void LeaveMenuButtons();
  void Carry(SceneObject* eagle, Vector2& pos, float speed);
  static void Drop(SceneObject* player);
  static void Show(SceneObject* obj, bool shown);

  Component* owner_ = nullptr;
  SceneObject* rabbitEagleObj = nullptr;
  SceneObject* squirrelEagleObj = nullptr;
  SceneObject* player1Obj = nullptr;
  SceneObject* player2Obj = nullptr;
  SceneObject* multiButtonObj = nullptr;
  SceneObject* friendButtonObj = nullptr;
  SceneObject* randomButtonObj = nullptr;
  SceneObject* backToMenuButtonObj = nullptr;
  SceneObject* backToMultiButtonObj = nullptr;
  SceneObject* textFieldObj = nullptr;
  SceneObject* waitingTextFriendObj = nullptr;
  SceneObject* waitingTextRandomObj = nullptr;
  SceneObject* findingTextFriendObj = nullptr;
  SceneObject* findingTextRandomObj = nullptr;
  SceneObject* keywordTextObj = nullptr;
  SceneObject* keyword2TextObj = nullptr;
  SceneObject* fadeOutObj = nullptr;

  Vector2 rabbitEaglePos;
  Vector2 squirrelEaglePos;
  int32_t battleMode = 0;
  std::string keyword;
  bool isWaitingPlayer1 = false;
  bool isWaitingPlayer2 = false;
  bool pausedPlayer1 = false;
  bool pausedPlayer2 = false;
  bool isAgain1 = false;
  bool isAgain2 = false;
};

}  // namespace sky
