#include "app/register_components.h"

#include "platform/core/component_registry.h"
#include "services/ranking_controller.h"
#include "shell/menu_button.h"
#include "shell/menu_controller.h"

namespace sky {

void RegisterComponents(ComponentRegistry& registry) {
  registry.Register<MenuController>("MenuController");
  registry.Register<MenuButton>("MenuButton");
  registry.Register<RankingController>("RankingController");
}

}  // namespace sky
