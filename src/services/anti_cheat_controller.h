#pragma once
#include "platform/scene/component.h"
#include "platform/base/subscription.h"

namespace sky {

// The game's answer to a tamper report: the warning replaces some of the screen's texts. The
// game goes on; nothing is reset or sent anywhere. Reports come from the protected values in
// memory and from the stored preferences' check; a second report changes nothing.
class AntiCheatController : public Component {
 public:
  void Describe(Fields& f) override;
  void Start() override;
  void OnCheatedMemory();

  SceneObject* warnigObj = nullptr;
  SceneObject* text1Obj = nullptr;
  SceneObject* text2Obj = nullptr;
  SceneObject* text3Obj = nullptr;
  SceneObject* settingTextObj = nullptr;

 private:
  Subscription memoryReport_;
  Subscription prefsReport_;
  bool reported_ = false;  // the two sources report separately; the first one acts
};

}  // namespace sky
