#pragma once
#include <cstdint>
#include <string>

#include "platform/base/vector2.h"

namespace sky {

// Reads command-line values. Each reads the whole text (no leading space, no trailing
// characters, decimal only) and checks the range; a failure is a std::invalid_argument that
// names the option and says what it takes.
class OptionValues {
 public:
  // A finite decimal number ("2", "-0.5", "1e3") from lo to hi.
  static double Number(const std::string& option, const std::string& text, double lo, double hi);
  // A whole number written in digits ("-12", not "1e3" or "0x10") from lo to hi.
  static long long WholeNumber(const std::string& option, const std::string& text, long long lo,
                               long long hi);
  // Any 64-bit seed: digits from 0 to 18446744073709551615.
  static uint64_t Seed(const std::string& option, const std::string& text);
  // A number that a float holds (very small ones become the nearest float).
  static float Float(const std::string& option, const std::string& text);
  // A fixed frame time in seconds, from 0.001 (finer only makes a run last longer) to 1.
  static double FrameTime(const std::string& option, const std::string& text);
  // "WxH" in whole pixels, from 16x16 to 8192x8192.
  static Vector2 Size(const std::string& option, const std::string& text);
};

}  // namespace sky
