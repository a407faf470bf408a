#pragma once
#include <cstdint>

// The climber picked in the menu, as the class-wide `charactorNum` of MenuController holds it.
namespace sky::charactor {

inline constexpr int32_t kRabbit = 1;
inline constexpr int32_t kSquirrel = 2;

// The one of a rabbit/squirrel pair that `charactorNum` names; nullptr for any other number.
template <class T>
T* Pick(int32_t charactorNum, T* rabbit, T* squirrel) {
  if (charactorNum == kRabbit) return rabbit;
  if (charactorNum == kSquirrel) return squirrel;
  return nullptr;
}

}  // namespace sky::charactor
