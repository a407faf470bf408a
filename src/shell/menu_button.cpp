#include "shell/menu_button.h"

namespace sky {

bool MenuButton::canTouched = false;

void MenuButton::Start() { canTouched = true; }

}  // namespace sky
