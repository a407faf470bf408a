#pragma once
#include <cstdint>

#include "platform/scene/component_registry.h"

// The values the game's classes share across scenes for the life of a run, with their values at
// launch. Each engine holds its own set (Engine::Shared), so two devices in one process or a
// replay beside the game never mix them, and a replay takes the set whole. A class reads its
// own through an accessor of the value's name: MenuController::charactorNum,
// MenuButton::canTouched, RankingController::alreadyLoadedTA and alreadyLoadedEL.
namespace sky::class_wide {

struct Value {
  const char* name;
  int32_t atLaunch;
};

inline constexpr Value kCharactorNum{"charactorNum", 1};        // the chosen climber: 1 rabbit, 2 squirrel
inline constexpr Value kCanTouched{"canTouched", 0};            // the menu's touch lock
inline constexpr Value kAlreadyLoadedTA{"alreadyLoadedTA", 0};  // the board was fetched in this run
inline constexpr Value kAlreadyLoadedEL{"alreadyLoadedEL", 0};
inline constexpr Value kAll[] = {kCharactorNum, kCanTouched, kAlreadyLoadedTA, kAlreadyLoadedEL};

inline void Share(ComponentRegistry& registry) {
  for (const Value& v : kAll) registry.Share(v.name, v.atLaunch);
}

}  // namespace sky::class_wide
