#pragma once
#include <string>

#include "platform/core/vector2.h"

namespace sky {

// Reads command-line values; each failure is a std::invalid_argument naming the option.
class OptionValues {
 public:
  static double Number(const std::string& option, const std::string& text);
  static long long WholeNumber(const std::string& option, const std::string& text, double lo,
                               double hi);
  // "WxH" in whole pixels, from 16x16 to 8192x8192.
  static Vector2 Size(const std::string& option, const std::string& text);
};

}  // namespace sky
