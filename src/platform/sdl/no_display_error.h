#pragma once
#include <stdexcept>

namespace sky {

// Thrown when there is no display to open a window on.
class NoDisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sky
