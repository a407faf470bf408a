#pragma once
#include <cstdint>

namespace sky {

// The selected character as the menu stores it in `charactorNum`.
inline constexpr int32_t kRabbitNum = 1;
inline constexpr int32_t kSquirrelNum = 2;

// Of a climb scene's two climbers (objects or controllers), the one the selected character
// names; nullptr for any other number, so that nothing is called.
template <class T>
T* ChosenClimber(int32_t charactorNum, T* rabbit, T* squirrel) {
  if (charactorNum == kRabbitNum) return rabbit;
  if (charactorNum == kSquirrelNum) return squirrel;
  return nullptr;
}

}  // namespace sky
