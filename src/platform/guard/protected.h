#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/guard/protected_cell.h"

namespace sky {

// A gameplay value that reads and writes as a plain int32, float, bool or string but is never
// held in memory as its plain bytes (see ProtectedCell).
template <class T>
class Protected : public ProtectedCell {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                std::is_same_v<T, std::string>);

 public:
  Protected() : Protected(T{}) {}
  Protected(const T& v) { Set(v); }  // NOLINT: reads as the plain type
  Protected& operator=(const T& v) {
    Set(v);
    return *this;
  }

  T Get() const {
    if constexpr (std::is_same_v<T, std::string>) {
      std::string out;
      Load(out);
      return out;
    } else {
      T out{};
      LoadInto(&out, sizeof out);
      return out;
    }
  }
  void Set(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      Store(v);
    } else {
      char bytes[sizeof(T)];
      std::memcpy(bytes, &v, sizeof v);
      Store(std::string_view(bytes, sizeof bytes));
    }
  }
  operator T() const { return Get(); }  // NOLINT: reads as the plain type

  template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U> && !std::is_same_v<U, bool>>>
  Protected& operator+=(U d) {
    Set(static_cast<T>(Get() + d));
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U> && !std::is_same_v<U, bool>>>
  Protected& operator-=(U d) {
    Set(static_cast<T>(Get() - d));
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_same_v<U, int32_t>>>
  Protected& operator++() {
    Set(Get() + 1);
    return *this;
  }
  template <class U = T, class = std::enable_if_t<std::is_same_v<U, int32_t>>>
  Protected& operator--() {
    Set(Get() - 1);
    return *this;
  }
};

using ProtectedInt = Protected<int32_t>;
using ProtectedFloat = Protected<float>;
using ProtectedBool = Protected<bool>;
using ProtectedString = Protected<std::string>;

inline bool operator==(const ProtectedString& a, const std::string& b) { return a.Get() == b; }
inline bool operator==(const ProtectedString& a, const char* b) { return a.Get() == b; }

}  // namespace sky
