#include "app/option_values.h"

#include <cmath>
#include <stdexcept>

namespace sky {

double OptionValues::Number(const std::string& option, const std::string& text) {
  size_t used = 0;
  double v = 0.0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(v))
    throw std::invalid_argument(option + ": '" + text + "' is not a number");
  return v;
}

long long OptionValues::WholeNumber(const std::string& option, const std::string& text, double lo,
                                    double hi) {
  const double v = Number(option, text);
  if (v != std::floor(v) || v < lo || v > hi)
    throw std::invalid_argument(option + ": a whole number from " +
                                std::to_string(static_cast<long long>(lo)) + " to " +
                                std::to_string(static_cast<long long>(hi)));
  return static_cast<long long>(v);
}

Vector2 OptionValues::Size(const std::string& option, const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos)
    throw std::invalid_argument(option + ": expected WxH, not '" + text + "'");
  const double w = Number(option, text.substr(0, x));
  const double h = Number(option, text.substr(x + 1));
  if (w < 16 || h < 16 || w > 8192 || h > 8192 || w != std::floor(w) || h != std::floor(h))
    throw std::invalid_argument(option + ": " + text + " is not a size from 16x16 to 8192x8192");
  return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace sky
