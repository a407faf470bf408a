#pragma once
#include <cmath>

namespace sky {

// Nearest whole number; a value exactly halfway goes to the even neighbour (4.5 -> 4, 5.5 -> 6).
// Relies on the default floating-point rounding mode, which nothing in the program changes.
inline float RoundHalfEven(float v) { return std::nearbyint(v); }
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace sky
