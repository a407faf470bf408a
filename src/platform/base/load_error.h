#pragma once
#include <stdexcept>
#include <string>

namespace sky {

// A scene or data file that cannot be used. The message names where: scene, object and field
// (or file, line and column for text formats).
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sky
