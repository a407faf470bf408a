/*
 * Binds the names used by the scene to this component's object fields and operations, and carries
 * those operations out. PauseGame and BackToGame work as a pair through resultHidden_, while the
 * others pass straight on to the room service, the scene loader or the store page.
 */
#include "battle/mu_button.h"

#include "platform/base/settings.h"
#include "platform/net/room_service.h"
#include "platform/system/system_services.h"
#include "shell/names.h"
#include "shell/store_page.h"

namespace sky {

void MUButton::Describe(Fields& f) {
  f.Object("timeUpButtonObj", timeUpButtonObj);
  f.Object("pauseScreenObj", pauseScreenObj);
  f.Object("winTextObj", winTextObj);
  f.Object("winMessageObj", winMessageObj);
  f.Object("loseTextObj", loseTextObj);
  f.Object("drawTextObj", drawTextObj);
  f.Operation("PauseGame", [this] { PauseGame(); });
  f.Operation("BackToGame", [this] { BackToGame(); });
  f.Operation("BackToMenu", [this] { BackToMenu(); });
  f.Operation("LoadMenu", [this] { LoadMenu(); });
  f.Operation("Review", [this] { Review(); });
  f.Operation("Share", [this] { Share(); });
}

void MUButton::PauseGame() {
  // The flag is kept by the "or": a second pause finds the panel already hidden, and a plain
  // assignment would then forget that the first one hid it.
  resultHidden_ = resultHidden_ || timeUpButtonObj->ActiveSelf();
  timeUpButtonObj->SetActive(false);
  pauseScreenObj->SetActive(true);
  for (SceneObject* shown : {winTextObj, winMessageObj, loseTextObj, drawTextObj}) shown->SetActive(false);
}

// The win, lose or draw display hidden by the pause is not brought back.
void MUButton::BackToGame() {
  if (resultHidden_) timeUpButtonObj->SetActive(true);
  resultHidden_ = false;
  pauseScreenObj->SetActive(false);
}

void MUButton::BackToMenu() {
  // Without a room service there is nothing to leave, and the call does nothing.
  if (RoomService* rooms = GetRooms()) rooms->LeaveRoom(true);
}

void MUButton::LoadMenu() { LoadScene(names::kMenuScene); }

void MUButton::Review() { StorePage::Review(*this); }

void MUButton::Share() { StorePage::Share(*this); }

}  // namespace sky
