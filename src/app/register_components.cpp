#include "app/register_components.h"

#include "climb/scaffold.h"
#include "climb/scaffold_generator.h"
#include "climb/scaffold_senser.h"
#include "platform/core/component_registry.h"
#include "services/ranking_controller.h"
#include "shell/menu_button.h"
#include "shell/menu_controller.h"

namespace sky {

void RegisterComponents(ComponentRegistry& registry) {
  registry.Register<MenuController>("MenuController");
  registry.Register<MenuButton>("MenuButton");
  registry.Register<RankingController>("RankingController");
  registry.Register<ScaffoldGenerator>("ScaffoldGenerator");
  registry.Register<Scaffold>("Scaffold");
  registry.Register<ScaffoldSenser>("ScaffoldSenser");
}

}  // namespace sky
