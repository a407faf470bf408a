#pragma once

#include "platform/scene/scene_object.h"
#include "shell/menu_parts.h"

namespace sky {

// The settings panel (the volume sliders live on it) and the control that closes it.
struct MenuSettingsScreen {
  // Opens the panel when it is shut and shuts it when it is open; true when it is now open.
  bool Toggle() {
    isSetting = !isSetting;
    menu::Show(settingsText, isSetting);
    menu::Show(settingsButton2, isSetting);
    return isSetting;
  }

  SceneObject* settingsText = nullptr;
  SceneObject* settingsButton2 = nullptr;
  bool isSetting = false;
};

}  // namespace sky
