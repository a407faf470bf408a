/*
 * Flies two eagles across the menu, drops a climber from each and then opens the battle scene.
 * StartWaiting and StartMulti only set flags and switch objects on or off; WaitForPlayer1 and
 * WaitForPlayer2 read those flags in each frame and do the moving, while the MoveAgain sequence
 * brings up the waiting text after a delay. Start has to come before the per-frame steps, as it
 * stores the owner that gives the frame time, runs the sequence and loads the scene.
 */
#include "shell/menu_lobby.h"

#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/animator.h"
#include "platform/physics/body.h"
#include "platform/ui/text.h"
#include "shell/names.h"

namespace sky {

void MenuLobby::Describe(Fields& f) {
  f.Object("rabbitEagleObj", rabbitEagleObj);
  f.Object("squirrelEagleObj", squirrelEagleObj);
  f.Object("player1Obj", player1Obj);
  f.Object("player2Obj", player2Obj);
  f.Object("multiButtonObj", multiButtonObj);
  f.Object("friendButtonObj", friendButtonObj);
  f.Object("randomButtonObj", randomButtonObj);
  f.Object("backToMenuButtonObj", backToMenuButtonObj);
  f.Object("backToMultiButtonObj", backToMultiButtonObj);
  f.Object("textFieldObj", textFieldObj);
  f.Object("waitingTextFriendObj", waitingTextFriendObj);
  f.Object("waitingTextRandomObj", waitingTextRandomObj);
  f.Object("findingTextFriendObj", findingTextFriendObj);
  f.Object("findingTextRandomObj", findingTextRandomObj);
  f.Object("keywordTextObj", keywordTextObj);
  f.Object("keyword2TextObj", keyword2TextObj);
}

// The climbers' controllers hold "Hurt" as a trigger: firing it shows them hanging from the
// eagles' claws.
void MenuLobby::Start(Component& owner, SceneObject* fadeOut) {
  owner_ = &owner;
  fadeOutObj = fadeOut;
  // Carry moves the eagles from these copies, changing only x, so the height read here is kept and
  // a position set elsewhere would be overwritten.
  if (rabbitEagleObj) rabbitEaglePos = rabbitEagleObj->Position();
  if (squirrelEagleObj) squirrelEaglePos = squirrelEagleObj->Position();
  for (SceneObject* player : {player1Obj, player2Obj})
    if (player && player->GetPart<Animator>()) player->GetPart<Animator>()->SetTrigger("Hurt");
}

void MenuLobby::StartWaiting(int32_t num, const std::string& name) {
  battleMode = num;
  keyword = name;
  Show(backToMenuButtonObj, false);
  isWaitingPlayer1 = true;
  LeaveMenuButtons();
  Show(backToMultiButtonObj, true);
  Show(textFieldObj, false);
}

void MenuLobby::StartMulti(int32_t num) {
  battleMode = num;
  Show(fadeOutObj, true);
  Show(backToMenuButtonObj, false);
  isWaitingPlayer2 = true;
  // Starts the first half too, so no earlier StartWaiting is needed. If that half has already
  // ended, pausedPlayer1 prevents a second drop and the cleared isAgain1 keeps the step idle.
  isWaitingPlayer1 = true;
  LeaveMenuButtons();
  Show(backToMultiButtonObj, false);
  Show(textFieldObj, false);
}

void MenuLobby::LeaveMenuButtons() {
  auto set = [](SceneObject* obj, const char* name, bool value) {
    if (obj && obj->GetPart<Animator>()) obj->GetPart<Animator>()->SetBool(name, value);
  };
  set(friendButtonObj, "movedRight", false);
  set(randomButtonObj, "movedLeft", false);
  set(multiButtonObj, "removed", true);
  set(multiButtonObj, "selectedMode", false);
}

void MenuLobby::WaitForPlayer2() {
  if (!isWaitingPlayer1) return;
  if (rabbitEaglePos.x < kPlayer1DropX) {
    Carry(rabbitEagleObj, rabbitEaglePos, kCarrySpeed);
    return;
  }
  // The flag is not cleared again in this class, so the drop and the sequence happen once.
  if (!pausedPlayer1) {
    pausedPlayer1 = true;
    Drop(player1Obj);
    owner_->StartSequence(MoveAgain());
  }
  if (!isAgain1) return;
  if (rabbitEaglePos.x < kRabbitEagleAwayX) {
    Carry(rabbitEagleObj, rabbitEaglePos, kCarrySpeed);
  } else {
    isWaitingPlayer1 = false;
    isAgain1 = false;
  }
}

Sequence MenuLobby::MoveAgain() {
  co_await Wait(kTextDelay);
  isAgain1 = true;
  if (battleMode == 1) {
    Show(waitingTextFriendObj, true);
    Show(keywordTextObj, true);
    for (SceneObject* obj : {keywordTextObj, keyword2TextObj})
      if (obj && obj->GetPart<Text>()) obj->GetPart<Text>()->SetValue(kKeywordPrefix + keyword);
  } else if (battleMode == 2) {
    Show(waitingTextRandomObj, true);
  }
  // An opponent who came within the second has already put up the found text.
  if (pausedPlayer2) {
    Show(waitingTextFriendObj, false);
    Show(waitingTextRandomObj, false);
  }
}

// Brings the second climber in and, from the call that drops it, runs one fade step per call until
// the alpha is 1, then loads the scene. The alpha is passed by value, so a fade step that
// completes the black is noticed only in the next call.
void MenuLobby::WaitForPlayer1(float fadeOut_alpha, const std::function<void()>& fadeOut) {
  if (!isWaitingPlayer2) return;
  if (squirrelEaglePos.x > kPlayer2DropX) {
    Carry(squirrelEagleObj, squirrelEaglePos, -kCarrySpeed);
    return;
  }
  if (!pausedPlayer2) {
    if (battleMode == 1) {
      Show(waitingTextFriendObj, false);
      Show(findingTextFriendObj, true);
    } else if (battleMode == 2) {
      Show(waitingTextRandomObj, false);
      Show(findingTextRandomObj, true);
    }
    pausedPlayer2 = true;
    Drop(player2Obj);
    isAgain2 = true;
  }
  if (!isAgain2) return;
  if (fadeOut_alpha < 1.0f)
    fadeOut();
  else
    owner_->LoadScene(names::kMultiScene);
}

void MenuLobby::Carry(SceneObject* eagle, Vector2& pos, float speed) {
  pos.x += speed * owner_->DeltaTime();
  if (eagle) eagle->SetPosition(pos);
}

// Let go: the climber keeps its place in the world and falls.
void MenuLobby::Drop(SceneObject* player) {
  if (!player) return;
  player->SetParent(nullptr, true);
  if (player->GetPart<Body>()) player->GetPart<Body>()->SetType(BodyType::Dynamic);
}

void MenuLobby::Show(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

}  // namespace sky
