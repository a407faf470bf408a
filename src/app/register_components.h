#pragma once

namespace sky {

class ComponentRegistry;

// Every component class of the game, by the name scene files use.
void RegisterComponents(ComponentRegistry& registry);

}  // namespace sky
