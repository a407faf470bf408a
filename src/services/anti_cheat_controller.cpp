#include "services/anti_cheat_controller.h"

#include "platform/guard/tamper_guard.h"
#include "platform/prefs/prefs.h"

namespace sky {

void AntiCheatController::Describe(Fields& f) {
  f.Object("warnigObj", warnigObj);
  f.Object("text1Obj", text1Obj);
  f.Object("text2Obj", text2Obj);
  f.Object("text3Obj", text3Obj);
  f.Object("settingTextObj", settingTextObj);
}

// Subscribing to the memory report is what starts the guard's sweep over the live values.
void AntiCheatController::Start() {
  memoryReport_ = GetGuard().OnMemoryTampered([this] { OnCheatedMemory(); });
  prefsReport_ = GetPrefs().Subscribe([this] { OnCheatedMemory(); });
}

void AntiCheatController::OnCheatedMemory() {
  if (reported_) return;
  reported_ = true;
  if (warnigObj) warnigObj->SetActive(true);
  for (SceneObject* text : {text1Obj, text2Obj, text3Obj, settingTextObj}) {
    if (text) text->SetActive(false);
  }
}

}  // namespace sky
