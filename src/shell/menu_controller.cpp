#include "shell/menu_controller.h"

namespace sky {

int32_t MenuController::charactorNum = 1;

void MenuController::Describe(Fields& f) {
  f.Operation("SelectRabbit", [this] { SelectRabbit(); });
  f.Operation("SelecteSquirrel", [this] { SelecteSquirrel(); });
}

void MenuController::SelectRabbit() { charactorNum = 1; }

void MenuController::SelecteSquirrel() { charactorNum = 2; }

}  // namespace sky
