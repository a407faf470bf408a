/*
 * Turns command-line text into checked numbers. The public readers go through one template,
 * ReadAll, which accepts a text only when all of it is a number, and then apply their own range.
 * Float and FrameTime build on Number, so its finite check covers them too.
 */
#include "app/option_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace sky {

namespace {

// "2", "0.25" and "1e+06" rather than std::to_string's six decimals.
std::string Shown(double v) {
  // The shortest form of a double takes at most 24 characters, so the result needs no check.
  // to_chars writes no terminating zero, hence the end pointer.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return {buffer, end};
}

// from_chars stops at the first character it cannot use: "12x" reads 12 but ends before the x and
// is refused, and so is "0x10" after its 0. A leading space or plus sign fails at once.
template <class T>
bool ReadAll(const std::string& text, T& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && !text.empty();
}

}  // namespace

double OptionValues::Number(const std::string& option, const std::string& text, double lo,
                            double hi) {
  double v = 0.0;
  // from_chars also reads "inf" and "nan", and a NaN would slip through the range test, as both
  // comparisons are false for it.
  if (!ReadAll(text, v) || !std::isfinite(v))
    throw std::invalid_argument(option + ": '" + text + "' is not a number");
  if (v < lo || v > hi)
    throw std::invalid_argument(option + ": " + text + " is not from " + Shown(lo) + " to " +
                                Shown(hi));
  return v;
}

long long OptionValues::WholeNumber(const std::string& option, const std::string& text,
                                    long long lo, long long hi) {
  long long v = 0;
  if (!ReadAll(text, v) || v < lo || v > hi)
    throw std::invalid_argument(option + ": '" + text + "' is not a whole number from " +
                                std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

uint64_t OptionValues::Seed(const std::string& option, const std::string& text) {
  uint64_t v = 0;
  // For an unsigned type from_chars takes no minus sign, so "-1" fails instead of wrapping round.
  if (!ReadAll(text, v))
    throw std::invalid_argument(option + ": '" + text + "' is not a whole number from 0 to " +
                                std::to_string(std::numeric_limits<uint64_t>::max()));
  return v;
}

float OptionValues::Float(const std::string& option, const std::string& text) {
  const double v = Number(option, text, -std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::max());
  // 1e39 is a fine double but beyond the largest float, about 3.4e38, and the cast of such a value
  // is undefined.
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw std::invalid_argument(option + ": " + text + " is beyond what a float holds");
  return static_cast<float>(v);
}

double OptionValues::FrameTime(const std::string& option, const std::string& text) {
  return Number(option, text, 0.001, 1.0);
}

Vector2 OptionValues::Size(const std::string& option, const std::string& text) {
  // "1080x1920" splits at index 4 into 1080 and 1920. A second x stays in the right part and makes
  // it fail.
  const auto x = text.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ReadAll(text.substr(0, x), w) || !ReadAll(text.substr(x + 1), h) ||
      w < 16 || h < 16 || w > 8192 || h > 8192)
    throw std::invalid_argument(option + ": '" + text + "' is not a size WxH from 16x16 to 8192x8192");
  return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace sky
