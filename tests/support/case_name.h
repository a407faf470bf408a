#pragma once
// Readable, stable names for parameterised cases: a case is named after what gtest prints for
// its parameter (every parameter type of a suite has a PrintTo), made into a valid test name.
//   INSTANTIATE_TEST_SUITE_P(Physics, OneWayFall, ::testing::Values(30.0f, 45.0f), test::CaseName());
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace sky::test {

struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& c) const {
    const std::string shown = ::testing::PrintToString(c.param);
    std::string name;
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto ch = static_cast<unsigned char>(shown[i]);
      const bool sign = ch == '-' && i + 1 < shown.size() && std::isdigit(static_cast<unsigned char>(shown[i + 1]));
      if (std::isalnum(ch)) name += static_cast<char>(ch);
      else if (sign) name += name.empty() || name.back() == '_' ? "minus" : "_minus";
      else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "case" + std::to_string(c.index) : name;
  }
};

}  // namespace sky::test
